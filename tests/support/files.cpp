// Test support: temporary folders, whole files and memory streams.
#include "support/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testing_support {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
#ifdef _WIN32
  // No mkdtemp: a random name, made only where nothing is yet.
  std::random_device seed;
  std::mt19937_64 random(seed() ^ ::GetCurrentProcessId() ^ ::GetTickCount64());
  for (int tries = 0; path_.empty(); ++tries) {
    const fs::path candidate = fs::temp_directory_path() / (prefix + "-" + std::to_string(random() % 1000000000));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) path_ = candidate;
    else if (tries >= 100) throw std::runtime_error("TempFolder: " + candidate.string() + ": " + ec.message());
  }
#else
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  path_ = pattern;
#endif
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // A test may have taken away the rights to look inside; give them back first.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

WorkingFolder::WorkingFolder(const std::string& prefix) : TempFolder(prefix), old_(fs::current_path()) {
  fs::current_path(path());
}

WorkingFolder::~WorkingFolder() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  Spit(path_ / name, bytes);
  return (path_ / name).string();
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Spit(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

fs::path DataFolder() { return fs::path(LANDER_SOURCE_DIR) / "data"; }

#ifdef _WIN32
MemoryFile::MemoryFile() {
  // In the user's temporary folder (the C library's tmpfile() would make it
  // at the root of the current drive), deleted by Windows when closed.
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 || ::GetTempFileNameW(folder, L"lmf", 0, name) == 0)
    throw std::runtime_error("MemoryFile: no temporary file");
  file_ = ::_wfopen(name, L"w+bD");
  if (!file_) throw std::runtime_error("MemoryFile: cannot open a temporary file");
}

MemoryFile::~MemoryFile() { std::fclose(file_); }

std::string MemoryFile::Text() {
  std::fflush(file_);
  const long end = std::ftell(file_);
  std::string text(end > 0 ? static_cast<std::size_t>(end) : 0, '\0');
  std::rewind(file_);
  const std::size_t got = std::fread(text.data(), 1, text.size(), file_);
  text.resize(got);
  // Back to the end, where the next write goes.
  std::fseek(file_, 0, SEEK_END);
  return text;
}
#else
MemoryFile::MemoryFile() : file_(open_memstream(&buffer_, &size_)) {
  if (!file_) throw std::runtime_error("open_memstream: " + std::string(std::strerror(errno)));
}

MemoryFile::~MemoryFile() {
  std::fclose(file_);
  std::free(buffer_);
}

std::string MemoryFile::Text() {
  std::fflush(file_);
  return std::string(buffer_, size_);
}
#endif

}  // namespace testing_support
