/*
 * Tests the remembered list on a storage in a temporary folder. The first test follows one file
 * and a symlink to it from unknown to remembered to deleted. The second replaces the list file
 * with containers of a wrong kind or content, then with garbage, and checks which code each gives.
 */
#include "app/protected_documents/destinations.h"

#include "app/known_paths/known_paths.h"
#include "app/protected_documents/test_support.h"
#include "app/util/atomic_file.h"
#include "document-codec/container.h"

namespace protected_documents {
namespace {

namespace fs = std::filesystem;

using DestinationsTest = testing::StorageTest;

TEST_F(DestinationsTest, RemembersEachFileOnceUnderItsResolvedPath) {
  const fs::path saved = file("saved.kiv"), link = file("link.kiv");
  write_text(saved, "x");
  fs::create_symlink(saved, link);
  EXPECT_EQ(can_write(storage_, saved).value(), false);
  // Asking writes nothing; the list file first appears when a path is remembered.
  EXPECT_FALSE(fs::exists(root_ / "data" / kTestDestinationsFile));

  ASSERT_TRUE(remember_destination(storage_, saved).ok());
  ASSERT_TRUE(remember_destination(storage_, saved).ok());
  // The link resolves to the same file, so three calls leave one entry.
  ASSERT_TRUE(remember_destination(storage_, link).ok());
  EXPECT_EQ(read_destinations(storage_).value(), std::vector<std::string>{fs::canonical(saved).native()});
  EXPECT_TRUE(can_write(storage_, saved).value());
  EXPECT_TRUE(can_write(storage_, link).value());
  // The test keyring has no production flag, so the production list must not appear.
  EXPECT_FALSE(fs::exists(root_ / "data" / kDestinationsFile));

  // A remembered file deleted since cannot be resolved; a known path is
  // allowed without looking at the file at all.
  fs::remove(saved);
  EXPECT_EQ(can_write(storage_, saved).error().code, "documents.access");
  const fs::path known = file("known-but-missing.kiv");
  known_paths::remember_path(known);
  EXPECT_TRUE(can_write(storage_, known).value());
}

TEST_F(DestinationsTest, ForeignOrDamagedListsAnswerTheirCode) {
  const fs::path existing = file("a.kiv");
  write_text(existing, "x");
  ASSERT_TRUE(remember_destination(storage_, existing).ok());
  const fs::path list = *destinations(storage_);

  // Seals with the right keyring, so the list opens and the checks after opening have to refuse
  // it. A failed ASSERT_TRUE leaves the lambda, not the test.
  const auto seal_list = [&](document_codec::Kind kind, const std::string& body) {
    auto sealed = document_codec::seal(storage_.keyring(), kind, testing::view(body), std::nullopt);
    ASSERT_TRUE(util::atomic_bytes(list, *sealed).ok());
  };
  // The body alone would pass as an empty list; the kind is what is wrong.
  seal_list(document_codec::Kind::project, "[]");
  EXPECT_EQ(read_destinations(storage_).error().code, "documents.invalid");
  seal_list(document_codec::Kind::recent, R"({"not":"a list"})");
  EXPECT_EQ(read_destinations(storage_).error().code, "documents.invalid");
  seal_list(document_codec::Kind::recent, R"(["a", 1])");
  // Remembering reads the list before it adds to it, so the number in second place stops it as
  // well.
  EXPECT_EQ(remember_destination(storage_, existing).error().code, "documents.invalid");

  write_text(list, "garbage");
  EXPECT_EQ(can_write(storage_, existing).error().code, "documents.invalid");
  EXPECT_EQ(remember_destination(storage_, existing).error().code, "documents.invalid");
  EXPECT_EQ(text_of(list), "garbage");  // failures never rewrite the list
  fs::remove(list);
  // With the damaged file gone the list counts as empty, and the question has a plain answer
  // again.
  EXPECT_EQ(can_write(storage_, existing).value(), false);

  Storage no_data = storage_;
  no_data.data.clear();
  EXPECT_EQ(read_destinations(no_data).error().code, "documents.io");
}

}  // namespace
}  // namespace protected_documents
