/*
 * Builds the spoken texts in layers: RunReading names the run and its count, and EnterReading puts
 * the Enter prefix before it. The list, window and folder-field texts then add the list's keys or
 * the field's words around that. With EnabledRun::None each layer stops at the no-files words.
 */
#include "app/spoken_readings.h"

#include "app/spoken_messages.h"
#include "app/window_design.h"

std::string RunReading(EnabledRun run, int marked) {
  if (run == EnabledRun::None) return std::string(SpokenMessages::NoFiles);
  // Any run but Encryption reads as Restoration, since None has already returned above.
  std::string reading(run == EnabledRun::Encryption ? SpokenMessages::Encryption
                                                    : SpokenMessages::Restoration);
  reading += "：";
  // Two marked files for encryption give "暗号化：2 ﾌｧｲﾙ".
  reading += std::to_string(marked);
  reading += SpokenMessages::FileUnit;
  return reading;
}

std::string EnterReading(EnabledRun run, int marked) {
  // Without files Enter starts nothing, and says so.
  if (run == EnabledRun::None) return RunReading(run, marked);
  return std::string(SpokenMessages::EnterBefore) + RunReading(run, marked);
}

std::string ListDescription(EnabledRun run, int marked) {
  return std::string(SpokenMessages::ListKeys) + "、" + EnterReading(run, marked);
}

std::string WindowDescription(EnabledRun run, int marked) {
  return EnterReading(run, marked) + std::string(SpokenMessages::ListKeysBefore) +
         std::string(SpokenMessages::ListKeys);
}

std::string FolderEnterReading(EnabledRun run, int marked) {
  if (run == EnabledRun::None) return RunReading(run, marked);
  return std::string(SpokenMessages::FolderEnterBefore) + EnterReading(run, marked);
}

// Three typed bytes read "3 桁入力済み、", followed by the two rule labels without their framing
// brackets and spaces.
std::string PasswordDescription(std::size_t typedBytes) {
  return std::to_string(typedBytes) + std::string(SpokenMessages::PasswordTyped) + "、" +
         WindowDesign::SpokenDescription("EditPassword");
}

std::string BadDateDescription(std::string_view file) {
  return std::string(file) + std::string(SpokenMessages::BadDateAfter);
}

std::string WrongPasswordDescription(std::string_view file) {
  return std::string(SpokenMessages::WrongPasswordBefore) + std::string(file);
}
