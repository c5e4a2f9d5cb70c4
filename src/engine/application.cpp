/*
 * Converts platform kinds to and from text, opens packaged data on demand and records the request
 * to quit. One name table serves both directions of the conversion, while folder names come from a
 * separate switch. Quitting only sets state on the running engine's settings; nothing here stops
 * the loop.
 */
#include "engine/application.h"

#include <array>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/packaged_content.h"

namespace engine {

namespace {

// The size must match the rows: a spare element would be zero-filled, pairing Android with an
// empty name that empty text would then match.
constexpr std::array<std::pair<PlatformKind, std::string_view>, 7> kPlatformNames{{
    {PlatformKind::Android, "Android"},
    {PlatformKind::IPhonePlayer, "IPhonePlayer"},
    {PlatformKind::WindowsPlayer, "WindowsPlayer"},
    {PlatformKind::WindowsEditor, "WindowsEditor"},
    {PlatformKind::OSXPlayer, "OSXPlayer"},
    {PlatformKind::OSXEditor, "OSXEditor"},
    {PlatformKind::LinuxPlayer, "LinuxPlayer"},
}};

}  // namespace

std::string_view PlatformKindName(PlatformKind kind) {
  for (const auto& [k, name] : kPlatformNames)
    if (k == kind) return name;
  return "Android";
}

// The match is exact and case-sensitive; on failure kind keeps the caller's value.
bool ParsePlatformKind(std::string_view text, PlatformKind& kind) {
  for (const auto& [k, name] : kPlatformNames) {
    if (name == text) {
      kind = k;
      return true;
    }
  }
  return false;
}

std::string PlatformFolderName(PlatformKind kind) {
  switch (kind) {
    case PlatformKind::OSXEditor:
    case PlatformKind::OSXPlayer:
      return "OSX";
    case PlatformKind::WindowsPlayer:
    case PlatformKind::WindowsEditor:
      return "Windows";
    case PlatformKind::IPhonePlayer:
      return "Ios";
    case PlatformKind::Android:
      return "Android";
    // LinuxPlayer lands here and gets the empty string.
    default:
      return {};
  }
}

// The returned reference lasts only until SetPackagedDataPath drops the reader.
const platform::PackagedContent& ApplicationSettings::PackagedContent() const {
  if (!packagedContent_) packagedContent_ = OpenPackagedContent(packagedDataPath_);
  return *packagedContent_;
}

void ApplicationSettings::RequestQuit(int exitCode) {
  if (quitRequested_) return;
  quitRequested_ = true;
  exitCode_ = exitCode;
}

void QuitApplication(int exitCode) {
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) {
    log::Warning("Application.Quit: no engine is running");
    return;
  }
  // Tested before RequestQuit sets the flag, so only the first request is logged.
  if (!engine->Application().QuitRequested()) log::Info("application quit, exit code {}", exitCode);
  engine->Application().RequestQuit(exitCode);
}

}  // namespace engine
