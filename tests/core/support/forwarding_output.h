#pragma once

// An output file that hands every call to the real one, so that the test
// services that wrap their files (to inject a fault, stall a write, cut a
// name) override only the calls they are about.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_services.h"

class ForwardingOutput : public OutputFile {
 public:
  explicit ForwardingOutput(std::unique_ptr<OutputFile> real) : real_(std::move(real)) {}

  bool Write(const char* data, std::size_t size) override { return real_->Write(data, size); }
  bool Sync() override { return real_->Sync(); }
  bool Close() override { return real_->Close(); }
  FileIdentity Identity() override { return real_->Identity(); }
  const std::string& Name() const override { return real_->Name(); }
  FileError Link(const std::string& name, LinkAs as) override { return real_->Link(name, as); }
  bool TakePermissions(const std::string& name,
                       const std::optional<FileIdentity>& replaced) override {
    return real_->TakePermissions(name, replaced);
  }
  std::optional<FileError> MoveTo(const std::string& name, bool replace) override {
    return real_->MoveTo(name, replace);
  }
  bool SetLastWriteTime(std::int32_t date) override { return real_->SetLastWriteTime(date); }

 protected:
  OutputFile& Real() { return *real_; }

 private:
  std::unique_ptr<OutputFile> real_;
};
