// Runs on a system that reaches files under names they are not held by: a
// second name of a file (the short 8.3 form of a long name on Windows), and
// a rename that cuts a long name short without a word. File services stand
// in for such a system on every host, so that the rules are tried where the
// system itself gives no second names; the Windows program meets the real
// ones in its own tests.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/encryption_run.h"
#include "app/messages.h"
#include "app/restoration_run.h"
#include "platform/file_names.h"
#include "platform/host_file_services.h"
#include "run/cipher_copy.h"
#include "support/fake_window.h"
#include "support/file_services_wrapper.h"
#include "support/forwarding_output.h"
#include "support/run_place.h"
#include "support/temp_folder.h"

namespace {

const std::string Password = "Secret7";

std::string CipherOf(std::string_view extension, std::string_view body) {
  return CipherBytes(Password + " " + std::string(extension), "0", body);
}

// The host's file services, but some names in Dest are second names of
// others: every question and every rename about an alias reaches its
// target, whose own name the folder reports. A rename may also cut the new
// name to its first `cutAt` bytes, as a system does that holds shorter
// names than it takes.
class SecondNameFileServices : public WrappedHost {
 public:
  std::map<std::string, std::string> aliases;
  std::optional<std::size_t> cutAt;

  // Such a folder finds entries under names it does not hold, and may cut
  // a name: every file put in place is looked up again.
  bool KeepsExactNames(const Folder&) override { return false; }
  std::optional<FileIdentity> NameIdentity(const Folder& folder, const std::string& name) override {
    return FileServicesWrapper::NameIdentity(folder, Reach(folder, name));
  }
  std::optional<std::string> HeldName(const Folder& folder, const std::string& name) override {
    return FileServicesWrapper::HeldName(folder, Reach(folder, name));
  }
  std::optional<FileStamp> Stamp(const Folder& folder, const std::string& name,
                                 Links links) override {
    return FileServicesWrapper::Stamp(folder, Reach(folder, name), links);
  }
  std::unique_ptr<InputFile> OpenRead(const Folder& folder, const std::string& name,
                                      Links links) override {
    return FileServicesWrapper::OpenRead(folder, Reach(folder, name), links);
  }
  CreatedFile CreateTemporary(const Folder& folder) override {
    CreatedFile created = FileServicesWrapper::CreateTemporary(folder);
    if (created.file != nullptr)
      created.file = std::make_unique<Cutting>(std::move(created.file), folder, *this);
    return created;
  }
  FileError Rename(const Folder& folder, const std::string& from, const std::string& to) override {
    return FileServicesWrapper::Rename(folder, from, Cut(Reach(folder, to)));
  }

 private:
  // An unnamed file's name is given by the file itself, and cut the same.
  class Cutting : public ForwardingOutput {
   public:
    Cutting(std::unique_ptr<OutputFile> real, const Folder& folder, SecondNameFileServices& owner)
        : ForwardingOutput(std::move(real)), folder_(folder), owner_(owner) {}
    FileError Link(const std::string& name, LinkAs as) override {
      return Real().Link(owner_.Cut(owner_.Reach(folder_, name)), as);
    }
    std::optional<FileError> MoveTo(const std::string& name, bool replace) override {
      return Real().MoveTo(owner_.Cut(owner_.Reach(folder_, name)), replace);
    }
    bool TakePermissions(const std::string& name,
                         const std::optional<FileIdentity>& replaced) override {
      return Real().TakePermissions(owner_.Reach(folder_, name), replaced);
    }

   private:
    const Folder& folder_;
    SecondNameFileServices& owner_;
  };

  // The name in `folder` that `name` reaches there.
  std::string Reach(const Folder& folder, const std::string& name) const {
    const auto alias = aliases.find(JoinPath(folder.Path(), name));
    return alias == aliases.end() ? name : FileNamePart(alias->second);
  }
  std::string Cut(const std::string& name) const {
    if (!cutAt || name.size() <= *cutAt) return name;
    return name.substr(0, *cutAt);
  }
};

struct Place : RunPlace {
  Place() : RunPlace(Password) {}
  SecondNameFileServices files;
};

std::string Failed(std::string_view heading, const std::vector<std::string>& lines) {
  std::string text(heading);
  for (const std::string& line : lines) text += "\n" + line;
  return text;
}

TEST(SecondNames, OneFileIsNeverWrittenTwiceOrUnderAnotherName) {
  enum Run { Encrypt, Restore };
  const std::string longCipherName = "longfilename.CIP";
  struct Case {
    const char* title;
    Run run;
    // Marked files in row order: name and the source text (for a cipher
    // file, its stored extension and text).
    std::vector<std::array<std::string, 3>> marked;
    std::map<std::string, std::string> aliases;  // in Dest
    std::map<std::string, std::string> destBefore;
    std::optional<std::size_t> cutAt;
    std::string destAfter;                        // the names, sorted
    std::map<std::string, std::string> contents;  // of some of them
    std::string message;
  };
  const std::string longName(120, 'n');
  const Case cases[] = {
      {"two restored names of one file: the first is kept",
       Restore,
       {{"longfilename.CIP", ".txt", "first"}, {"LONG~LMQ.CIP", ".TXT", "second"}},
       {{"LONG~LMQ.TXT", "longfilename.txt"}},
       {},
       std::nullopt,
       "longfilename.txt",
       {{"longfilename.txt", "first"}},
       Failed(Messages::RestorationFailed,
              {"LONG~LMQ.CIP：" + std::string(Messages::ReasonSameFileWritten)})},
      {"two cipher files of one file: the first is kept",
       Encrypt,
       {{"longfilename.txt", "", "first"}, {"LONG~TWV.c", "", "second"}},
       {{"LONG~TWV.CIP", longCipherName}},
       {},
       std::nullopt,
       longCipherName,
       {},
       Failed(Messages::EncryptionFailed,
              {"LONG~TWV.c：" + std::string(Messages::ReasonSameFileWritten)})},
      {"a second name of an unrelated file already in Dest",
       Restore,
       {{"LONG~LMQ.CIP", ".TXT", "restored"}},
       {{"LONG~LMQ.TXT", "longfilename.txt"}},
       {{"longfilename.txt", "the user's own"}},
       std::nullopt,
       "longfilename.txt",
       {{"longfilename.txt", "the user's own"}},
       Failed(Messages::RestorationFailed,
              {"LONG~LMQ.CIP：" + std::string(Messages::ReasonOtherName)})},
      {"a name that differs from the file's only in letter case is its name",
       Restore,
       {{"memo.CIP", ".txt", "restored"}},
       {{"memo.txt", "memo.TXT"}},
       {{"memo.TXT", "earlier"}},
       std::nullopt,
       "memo.TXT",
       {{"memo.TXT", "restored"}},
       std::string(Messages::RestorationDone)},
      {"a name cut short by the rename",
       Restore,
       {{longName + ".CIP", ".txt", "text"}},
       {},
       {},
       100,
       longName.substr(0, 100),
       {},
       Failed(Messages::RestorationFailed,
              {longName + ".CIP：" + std::string(Messages::ReasonNotAtName)})},
      {"two names cut short to one",
       Restore,
       {{longName + "a.CIP", ".txt", "a"}, {longName + "b.CIP", ".txt", "b"}},
       {},
       {},
       100,
       longName.substr(0, 100),
       {},
       Failed(Messages::RestorationFailed,
              {longName + "a.CIP：" + std::string(Messages::ReasonNotAtName),
               longName + "b.CIP：" + std::string(Messages::ReasonNotAtName)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Place p;
    for (const auto& [alias, target] : c.aliases) p.files.aliases[p.Dest(alias)] = p.Dest(target);
    for (const auto& [name, bytes] : c.destBefore) WriteBytes(p.Dest(name), bytes);
    p.files.cutAt = c.cutAt;
    for (const auto& [name, extension, text] : c.marked) {
      if (c.run == Encrypt) {
        WriteBytes(JoinPath(p.state.TxtDir, name), text);
        p.List(p.state.TxtArray, JoinPath(p.state.TxtDir, name));
      } else {
        WriteBytes(JoinPath(p.state.CipDir, name), CipherOf(extension, text));
        p.List(p.state.CipArray, JoinPath(p.state.CipDir, name));
      }
    }

    if (c.run == Encrypt) {
      EncryptionRun(p.state, p.window, p.files);
    } else {
      RestorationRun(p.state, p.window, p.files);
    }

    EXPECT_EQ(ListNames(p.state.DestDir), c.destAfter);
    for (const auto& [name, bytes] : c.contents) EXPECT_EQ(ReadBytes(p.Dest(name)), bytes) << name;
    if (c.run == Encrypt) {
      const std::string cipher = ReadBytes(p.Dest(longCipherName));
      EXPECT_NE(cipher.find(Scrambled("first")), std::string::npos) << "the first file's text";
      EXPECT_EQ(cipher.find(Scrambled("second")), std::string::npos) << "not the second's";
    }
    ASSERT_FALSE(p.window.Messages().empty());
    EXPECT_EQ(p.window.Messages().back(), c.message);
  }
}

}  // namespace
