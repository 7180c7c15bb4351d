#include "faulty_file_services.h"

namespace {

class FaultyInput : public InputFile {
 public:
  FaultyInput(std::unique_ptr<InputFile> real, std::uint64_t budget)
      : real_(std::move(real)), budget_(budget) {}

  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
    if (budget_ == 0) return std::nullopt;
    std::size_t asked = capacity;
    if (asked > budget_) asked = static_cast<std::size_t>(budget_);
    std::optional<std::size_t> got = real_->Read(buffer, asked);
    if (got) budget_ -= *got;
    return got;
  }

 private:
  std::unique_ptr<InputFile> real_;
  std::uint64_t budget_;
};

class FaultyOutput : public OutputFile {
 public:
  FaultyOutput(std::unique_ptr<OutputFile> real, FaultyFileServices& owner)
      : real_(std::move(real)), owner_(owner) {}

  bool Write(const char* data, std::size_t size) override {
    if (owner_.diskSpace) {
      if (size > *owner_.diskSpace) {
        // A full disk takes what fits, then fails.
        std::size_t fits = static_cast<std::size_t>(*owner_.diskSpace);
        if (fits > 0 && real_->Write(data, fits)) *owner_.diskSpace = 0;
        return false;
      }
      *owner_.diskSpace -= size;
    }
    return real_->Write(data, size);
  }

  bool Sync() override {
    ++owner_.syncs;
    return real_->Sync() && !owner_.syncFails;
  }

  bool Close() override {
    bool closed = real_->Close();
    return closed && !owner_.closeFails;
  }

 private:
  std::unique_ptr<OutputFile> real_;
  FaultyFileServices& owner_;
};

}  // namespace

std::unique_ptr<InputFile> FaultyFileServices::OpenRead(const std::string& path) {
  if (unopenable.count(path) != 0) return nullptr;
  std::unique_ptr<InputFile> real = PosixFileServices::OpenRead(path);
  auto limit = readFailsAfter.find(path);
  if (real == nullptr || limit == readFailsAfter.end()) return real;
  return std::make_unique<FaultyInput>(std::move(real), limit->second);
}

CreatedFile FaultyFileServices::CreateNew(const std::string& path) {
  CreatedFile created = PosixFileServices::CreateNew(path);
  if (created.file != nullptr)
    created.file = std::make_unique<FaultyOutput>(std::move(created.file), *this);
  return created;
}

FileError FaultyFileServices::Rename(const std::string& from, const std::string& to) {
  if (renameFails) return FileError::Other;
  return PosixFileServices::Rename(from, to);
}

std::optional<std::int32_t> FaultyFileServices::LastWriteTime(const std::string& path) {
  if (timeUnreadable.count(path) != 0) return std::nullopt;
  return PosixFileServices::LastWriteTime(path);
}
