#pragma once
// Realistic data files for benchmarks, the same bytes on every run: records in the mix of a
// real file (60 % G, I and K, 25 % M, the rest other record codes and blank lines), names of
// 1 to 6 characters blank-padded in columns 2-7 with Cyrillic code page 1251 letters among
// them, numbers such as 1234.56 or 12,5 right-aligned in their 11-character fields. The first
// two lines are records, so that a file passes the format check a host applies first.

#include <cstdint>
#include <filesystem>

enum class LineEnd { kLf, kCrLf };

// Writes a data file of at least `bytes` bytes (whole lines) to path. Throws
// std::runtime_error when the file cannot be written.
void WriteDataFile(const std::filesystem::path& path, std::uint64_t bytes, LineEnd line_end,
                   std::uint32_t seed = 1);
