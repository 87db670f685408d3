// Header read benchmark: LMMdata::read on a 1 KB data file against a 1 GB
// one with the same header, both written here and removed afterwards. Only
// the first line is read, so the cost must not grow with the file.
// Alternating batches of reads; the figure is the median time per read.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "data/LMMdata.h"

namespace fs = std::filesystem;

namespace {

const std::string kHeader = "rt,participant,condition,trial,block,item\n";
const std::string kRow = "512.25,17,congruent,33,2,item_104\n";

void writeDataFile(const std::string& path, std::uintmax_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string rows;
  while (rows.size() < (std::size_t{1} << 20)) rows += kRow;
  std::uintmax_t written = 0;
  out << kHeader;
  written += kHeader.size();
  while (written + rows.size() <= bytes) {
    out << rows;
    written += rows.size();
  }
  while (written + kRow.size() <= bytes) {
    out << kRow;
    written += kRow.size();
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Microseconds per read over one batch.
double timeBatch(const std::string& path, int reads) {
  const long long start = Bench::nowNs();
  for (int i = 0; i < reads; ++i) LMMdata::read(path);
  const long long elapsed = Bench::nowNs() - start;
  if (LMMdata::m_ColumnTitleVec.size() != 6) throw std::runtime_error("header misread: " + path);
  return elapsed / 1e3 / reads;
}

}  // namespace

int main() {
  try {
    Bench::TempFolder folder;
    const std::string small = folder.path() + "/small.csv", large = folder.path() + "/large.csv";
    writeDataFile(small, 1024);
    writeDataFile(large, std::uintmax_t{1} << 30);
    const int reads = 200;
    timeBatch(small, reads);
    timeBatch(large, reads);
    std::vector<double> smallUs, largeUs;
    const int n = Bench::rounds(15);
    for (int i = 0; i < n; ++i) {
      smallUs.push_back(timeBatch(small, reads));
      largeUs.push_back(timeBatch(large, reads));
    }
    const double ratio = Bench::median(largeUs) / Bench::median(smallUs);
    Bench::printRow("header read, 1 KB file vs 1 GB file (per read)", Bench::median(smallUs),
                    Bench::median(largeUs), "us", "<= 1.1", ratio <= 1.1);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "HeaderReadBench: " << e.what() << std::endl;
    return 1;
  }
}
