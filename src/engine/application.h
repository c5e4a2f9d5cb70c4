#pragma once
// Application-wide settings the client applies at start, the request to quit, and facts about the device
// it runs on.

#include <memory>
#include <string>
#include <string_view>

#include "platform/packaged_content.h"

namespace engine {

enum class PlatformKind {
  Android,
  IPhonePlayer,
  WindowsPlayer,
  WindowsEditor,
  OSXPlayer,
  OSXEditor,
  LinuxPlayer
};

std::string_view PlatformKindName(PlatformKind kind);  // "Android", ...
bool ParsePlatformKind(std::string_view text, PlatformKind& kind);
// The word that names the platform's bundle folder and that version requests send: "Android", "Ios",
// "Windows", "OSX"; empty for a platform without one.
std::string PlatformFolderName(PlatformKind kind);

class ApplicationSettings {
 public:
  static constexpr int kNeverSleep = -1;  // SleepTimeout value: the screen never dims

  bool RunInBackground() const { return runInBackground_; }
  void SetRunInBackground(bool on) { runInBackground_ = on; }
  int TargetFrameRate() const { return targetFrameRate_; }  // frames per second; -1 unpaced
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int SleepTimeout() const { return sleepTimeout_; }
  void SetSleepTimeout(int value) { sleepTimeout_ = value; }

  PlatformKind Platform() const { return platform_; }
  void SetPlatform(PlatformKind kind) { platform_ = kind; }
  // Read-only data packaged with the program, and the writable folder kept between runs.
  // The packaged data is a folder, or a zip archive laid out as an APK's assets (engine/packaged_content.h).
  const std::string& PackagedDataPath() const { return packagedDataPath_; }
  void SetPackagedDataPath(std::string path) {
    packagedDataPath_ = std::move(path);
    packagedContent_.reset();
  }
  // The packaged data's reader, opened at its first use (an archive's directory is read once).
  const platform::PackagedContent& PackagedContent() const;
  const std::string& PersistentDataPath() const { return persistentDataPath_; }
  void SetPersistentDataPath(std::string path) { persistentDataPath_ = std::move(path); }

  // The application's quit: the frame loop ends once the frame in progress is done, and the program
  // exits with ExitCode() after the scene's objects were destroyed. The first request decides the code:
  // what runs while the application winds down (a Ctrl-C, an OnDestroy that quits again) cannot turn a
  // failure into a success.
  void RequestQuit(int exitCode);
  bool QuitRequested() const { return quitRequested_; }
  int ExitCode() const { return exitCode_; }

 private:
  bool runInBackground_ = false;
  int targetFrameRate_ = 40;
  int sleepTimeout_ = -2;  // the engine's "system setting" default
  PlatformKind platform_ = PlatformKind::Android;
  std::string packagedDataPath_;
  mutable std::shared_ptr<const platform::PackagedContent> packagedContent_;
  std::string persistentDataPath_;
  bool quitRequested_ = false;
  int exitCode_ = 0;
};

// Application.Quit: RequestQuit on the running engine's application, logged. Without a running engine
// there is nothing to end: a warning, nothing else.
void QuitApplication(int exitCode = 0);

// A stable identifier of this device: the system's own where it has one, else made once and kept in the
// persistent data folder.
std::string DeviceUniqueIdentifier();

}  // namespace engine
