// The signed statement of a bundle root: what the packer writes reads back, and every other shape of
// the file is refused with its reason.

#include "hotupdate/version_signature.h"

#include <gmock/gmock.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "support/signing_keys.h"
#include "support/temp_dir.h"

namespace {

using hotupdate::VersionStatement;

// A fresh Ed25519 pair as private.pem and public.pem in `folder`.
void WriteKeyPair(const std::filesystem::path& folder) {
  testsupport::WriteEd25519KeyPair(folder / "private.pem", folder / "public.pem");
}

class VersionSignatureTest : public ::testing::Test {
 protected:
  VersionSignatureTest() { WriteKeyPair(keys_.Path()); }
  std::string Signed(const VersionStatement& statement) {
    std::string error;
    auto file = hotupdate::SignVersionStatement(keys_ / "private.pem", statement, error);
    EXPECT_TRUE(file) << error;
    return file.value_or("");
  }

  testsupport::TempDir keys_;
  const VersionStatement statement_{
      42, {{"Versions.txt", std::string(64, 'a')}, {"Android", std::string(64, 'b')}}};
};

TEST_F(VersionSignatureTest, WhatIsSignedVerifiesAndReadsBackAsItsStatement) {
  const std::string file = Signed(statement_);
  EXPECT_THAT(file, ::testing::StartsWith("vellandor version list 1\nsequence 42\nfile Versions.txt " +
                                          std::string(64, 'a') + "\nfile Android " + std::string(64, 'b') +
                                          "\nsignature "));
  std::string error;
  auto verified = hotupdate::VerifyVersionSignature(keys_ / "public.pem", file, error);
  ASSERT_TRUE(verified) << error;
  EXPECT_EQ(verified->sequence, 42u);
  EXPECT_EQ(verified->files, statement_.files);
  EXPECT_EQ(*verified->Sha256Of("Android"), std::string(64, 'b'));
  EXPECT_EQ(verified->Sha256Of("Android.manifest"), nullptr);
}

TEST_F(VersionSignatureTest, EveryOtherShapeIsRefusedWithItsReason) {
  const std::string good = Signed(statement_);
  const std::size_t signatureLine = good.find("signature ");
  const std::string body = good.substr(0, signatureLine), signature = good.substr(signatureLine);
  struct Case {
    std::string file;
    const char* reason;
  } cases[] = {
      {"", "the signature file does not begin with \"vellandor version list 1\""},
      {std::string(64, '\0'), "the signature file does not begin with \"vellandor version list 1\""},
      {"vellandor version list 2\n" + good.substr(good.find('\n') + 1),
       "the signature file does not begin with \"vellandor version list 1\""},
      {"vellandor version list 1\nsequence -1\n" + signature,
       "the signature file has no sequence number of at most 19 digits"},
      {"vellandor version list 1\nsequence 042\n" + signature,
       "the signature file has no sequence number of at most 19 digits"},
      {"vellandor version list 1\nsequence 9223372036854775808\n" + signature,
       "the signature file has no sequence number of at most 19 digits"},
      {"vellandor version list 1\n" + signature, "the signature file has no sequence line"},
      {body, "the signature file ends before its signature line"},
      {body + signature.substr(0, signature.size() - 1), "the signature file ends before its signature line"},
      {body + signature + "more\n", "the signature file goes on after its signature"},
      {body + "file Versions.txt " + std::string(64, 'c') + "\n" + signature,
       "the signature file names Versions.txt twice"},
      {body + "file x.ab " + std::string(64, 'C') + "\n" + signature,
       "the signature file has a file line that is no name and SHA-256"},
      {body + "file x.ab\n" + signature, "the signature file has a file line without a SHA-256"},
      {body + "comment\n" + signature, "the signature file has a line that is no file and no signature"},
      {body + "signature 00\n", "the signature file has no signature of 128 hex digits"},
      {std::string(4097, 'v'), "the signature file has more than 4096 bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(hotupdate::ReadVersionStatement(c.file, error)) << c.reason;
    EXPECT_EQ(error, c.reason);
  }
  // Seventeen files are one too many.
  std::string many = "vellandor version list 1\nsequence 1\n";
  for (int i = 0; i < 17; ++i)
    many += "file f" + std::to_string(i) + " " + std::string(64, 'a') + "\n";
  std::string error;
  EXPECT_FALSE(hotupdate::ReadVersionStatement(many + signature, error));
  EXPECT_EQ(error, "the signature file names more than 16 files");
}

TEST_F(VersionSignatureTest, AChangedStatementOrAnotherKeyDoesNotVerify) {
  const std::string good = Signed(statement_);
  std::string raised = good;
  raised.replace(raised.find("sequence 42"), 11, "sequence 43");
  std::string error;
  EXPECT_FALSE(hotupdate::VerifyVersionSignature(keys_ / "public.pem", raised, error));
  EXPECT_EQ(error, "the signature does not verify");

  testsupport::TempDir other;
  WriteKeyPair(other.Path());
  EXPECT_FALSE(hotupdate::VerifyVersionSignature(other / "public.pem", good, error));
  EXPECT_EQ(error, "the signature does not verify");
}

TEST_F(VersionSignatureTest, NamesThatCannotStandInTheFileAreNotSigned) {
  std::string error;
  EXPECT_FALSE(
      hotupdate::SignVersionStatement(keys_ / "private.pem", {1, {{"a name", std::string(64, 'a')}}}, error));
  EXPECT_EQ(error, "the file a name cannot be named in a signature file");
  EXPECT_FALSE(hotupdate::SignVersionStatement(keys_ / "private.pem",
                                               {hotupdate::kMaxVersionSequence + 1, {}}, error));
}

}  // namespace
