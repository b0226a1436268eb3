#include "import/import_file.h"

#include <stdexcept>

void ImportFile(const std::wstring&, IImportSink*) { throw std::logic_error("not built yet"); }
