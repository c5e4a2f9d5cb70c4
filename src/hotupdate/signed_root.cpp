// The signed statement of the content server's bundle root, as the hot update checks it: the signature
// under the configured public key, and a sequence not below the last one applied on this device (kept
// in the prefs store), so an older signed root can never come back.

#include <fmt/format.h>

#include <algorithm>

#include "engine/prefs.h"
#include "framework/settings.h"
#include "hotupdate/hot_update_tool.h"

namespace hotupdate {
namespace {

// The prefs key of the sequence of the last signed root applied here.
constexpr std::string_view kAppliedSequenceKey = "hotupdate.signedRootSequence";

std::uint64_t AppliedSequence() {
  return static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, engine::Prefs::Instance().GetInt(kAppliedSequenceKey)));
}

}  // namespace

bool HotUpdateTool::SignedRoots() {
  return !framework::Settings::Current().versionListPublicKeyFile.empty();
}

std::optional<VersionStatement> HotUpdateTool::AcceptStatement(std::string_view signatureFile,
                                                               std::string& problem) {
  auto statement =
      VerifyVersionSignature(framework::Settings::Current().versionListPublicKeyFile, signatureFile, problem);
  if (!statement) {
    if (problem.empty()) problem = "the signature does not verify";
    return std::nullopt;
  }
  const std::uint64_t applied = AppliedSequence();
  if (statement->sequence < applied) {
    problem = fmt::format("it is older than the one applied last (sequence {}, applied {})",
                          statement->sequence, applied);
    return std::nullopt;
  }
  return statement;
}

void HotUpdateTool::RecordApplied(const VersionStatement& statement) {
  if (statement.sequence > AppliedSequence())
    engine::Prefs::Instance().SetInt(kAppliedSequenceKey, static_cast<std::int64_t>(statement.sequence));
}

}  // namespace hotupdate
