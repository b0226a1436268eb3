// pellim_naive_import FILE: the import as it reads when written the first way that comes to
// mind, for comparison only. The file is copied through a string stream, each line is cut off
// the front of the rest with erase (which moves the whole rest: quadratic in the file's size,
// so give it small files only), and the fields are copied, trimmed and read with atof.
// Prints the number of records and the sum of their values, so nothing can be left out.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

double Number(std::string field) {
  for (char& c : field) {
    if (c == ',') c = '.';
  }
  return std::atof(Trim(field).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: pellim_naive_import FILE\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pellim_naive_import: cannot open %s\n", argv[1]);
    return 1;
  }
  std::stringstream stream;
  stream << in.rdbuf();
  std::string rest = stream.str();

  long records = 0;
  double sum = 0;
  std::size_t name_bytes = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string line = rest.substr(0, end);
    rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string code = line.substr(0, 1);
    if (code == "M" && line.size() >= 7) {
      name_bytes += Trim(line.substr(1, 6)).size();
      sum += Number(line.substr(7, 11));
      ++records;
    } else if ((code == "G" || code == "I" || code == "K") && line.size() >= 18) {
      name_bytes += Trim(line.substr(1, 6)).size();
      sum += Number(line.substr(18, 11)) + Number(line.substr(7, 11));
      ++records;
    }
  }
  std::printf("%ld records, %zu name bytes, sum %.17g\n", records, name_bytes, sum);
  return 0;
}
