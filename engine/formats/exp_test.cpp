/*
 * Checks the EXP writer and reader together with the INF and BMP companions, mostly by comparing
 * exact bytes. Plans are built from short literals in millimetres, while the files hold tenths, so
 * 1.0 appears as 10 or 0a. twoThreadPlan feeds both the EXP and the INF tests, so a change to it
 * moves the expected bytes in several places.
 */
#include "engine/formats/exp.h"

#include <gtest/gtest.h>

#include "engine/formats/bmp.h"
#include "engine/formats/format_test_util.h"
#include "engine/formats/inf.h"
#include "engine/formats/machine_file.h"

namespace engine::formats {
namespace {

using testing::hex;
using testing::planOf;

// The jump covers 13 mm, which is 130 units and over the limit of 127, so it has to be split. The
// second thread has neither a name nor a catalogue reference, which makes the INF writer fall back
// to its hex text.
plan::StitchPlan twoThreadPlan() {
  return planOf(
      {{1.0, -2.0, Command::Stitch},
       {14.0, -2.0, Command::Jump},
       {14.0, -2.0, Command::Trim},
       {13.0, 1.0, Command::Stitch},
       {13.0, 1.0, Command::ColorChange},
       {13.0, 1.0, Command::Stop},
       {13.0, 1.0, Command::End}},
      {{"a", "#ff0000", "Red", plan::ThreadRef{"Madeira", "Rayon 40", "1801"}}, {"b", "#0f0", "", std::nullopt}});
}

TEST(Exp, WritesTwoAndFourByteRecords) {
  // The jump becomes two of 65 units (41), and the stitch back from (14, -2) to (13, 1) is -10 and
  // +30, written as f6 and, with y negated, e2.
  EXPECT_EQ(hex(writeExp(twoThreadPlan())), "0a 14 80 04 41 00 80 04 41 00 80 80 07 00 f6 e2 80 01 00 00 80 01 00 00");
  EXPECT_TRUE(writeExp(planOf({})).empty());
}

TEST(Exp, ReadsBackWithTrimsAndSkipsUnknownControlCodes) {
  const Result<plan::StitchPlan> plan = readMachineFile("a.exp", writeExp(twoThreadPlan()));
  ASSERT_TRUE(plan);
  // The stop comes back as a second c, because both commands are written as 80 01. The two j are
  // the halves of the split jump, which puts the stitch after the trim at index 4.
  EXPECT_EQ(testing::commandLetters(*plan), "sjjtscce");
  EXPECT_DOUBLE_EQ(plan->stitches[4].x, 13.0);
  EXPECT_DOUBLE_EQ(plan->stitches[4].y, 1.0);
  // The last control record has only three of its four bytes, so reading ends and the stitch
  // before it is kept.
  const auto records = readExp(testing::bytesOf("0a 14 80 04 01"));
  EXPECT_EQ(records, (std::vector<MachineRecord>{{Command::Stitch, 10, -20}}));
}

// Files from other programs start with 0x80 0x02 records whose move was
// dropped, so their designs read 16 mm off.
TEST(Exp, KeepsTheMoveOfEveryControlRecordAsAJump) {
  // The byte 81 is -127 and becomes dy 127. The second 80 02 record has no move and leaves
  // nothing, the colour change with a move gives two records, and the 07 of the trim is not taken
  // as a move.
  const auto records = readExp(testing::bytesOf("80 02 00 81 80 02 00 00 80 01 03 fd 80 80 07 00 0a 14"));
  EXPECT_EQ(records, (std::vector<MachineRecord>{{Command::Jump, 0, 127},
                                                 {Command::ColorChange, 0, 0},
                                                 {Command::Jump, 3, 3},
                                                 {Command::Trim, 0, 0},
                                                 {Command::Stitch, 10, -20}}));
}

TEST(Inf, WritesOneRecordPerColourBlockStopsIncluded) {
  const Bytes inf = writeInf(twoThreadPlan());
  // The first record is 9 + 7 + 1 + 23 + 1 = 41 bytes (29), the others 9 + 0 + 1 + 4 + 1 = 15
  // (0f). Together they make 71, and the header stores 8 more, 79 (4f). The third record repeats
  // the second colour for the stop.
  EXPECT_EQ(hex(inf),
            "00 00 00 01 00 00 00 08 00 00 00 4f 00 00 00 03 "
            "00 29 00 01 ff 00 00 07 09 4d 61 64 65 69 72 61 00 "
            "52 61 79 6f 6e 20 34 30 20 c2 b7 20 31 38 30 31 20 c2 b7 20 52 65 64 00 "
            "00 0f 00 02 00 ff 00 00 00 00 23 30 66 30 00 "
            "00 0f 00 03 00 ff 00 00 00 00 23 30 66 30 00");
  EXPECT_EQ(hex(writeInf(planOf({}, {}))), "00 00 00 01 00 00 00 08 00 00 00 08 00 00 00 00");
}

TEST(Inf, CatalogueNumbersAndNulsInNames) {
  auto withCode = [](const char* code, const char* name) {
    return writeInf(planOf({}, {{"a", "#000000", name, plan::ThreadRef{"", "", code}}}));
  };
  EXPECT_EQ(readInf(withCode("1801", "x"))[0].catalog, 1801);
  // A letter, or more than five digits, makes the whole code count as 0.
  EXPECT_EQ(readInf(withCode("A12", "x"))[0].catalog, 0);
  EXPECT_EQ(readInf(withCode("123456", "x"))[0].catalog, 0);
  // The explicit length of 3 keeps the zero inside the string; written as it is, it would end the
  // stored name after "a".
  EXPECT_EQ(readInf(writeInf(planOf({}, {{"a", "#000000", std::string("a\0b", 3), std::nullopt}})))[0].name, "a b");
}

TEST(Inf, ReadsColoursAsThreadsAndSurvivesBrokenCompanions) {
  const std::vector<plan::Thread> threads = infThreads(readInf(writeInf(twoThreadPlan())));
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_EQ(threads[0].id, "file-0");
  EXPECT_EQ(threads[0].hex, "#ff0000");
  EXPECT_EQ(threads[0].name, "Madeira Rayon 40 \xC2\xB7 1801 \xC2\xB7 Red");
  EXPECT_EQ(threads[1].hex, "#00ff00");
  EXPECT_EQ(threads[1].name, "#0f0");
  // Latin-1 text, an oversized count and a record cut short.
  const auto latin =
      readInf(testing::bytesOf("00000001 00000008 00000000 ffffffff 0000 0001 0a0b0c 0000 e400 4600 0000"));
  // The record length is 0 here, so the reader goes on from where the strings ended. Only two
  // bytes are left there, which ends the loop in spite of the count ffffffff.
  ASSERT_EQ(latin.size(), 1u);
  EXPECT_EQ(latin[0].brand, "\xC3\xA4");
  EXPECT_EQ(latin[0].name, "F");
  EXPECT_TRUE(readInf(testing::bytesOf("0000")).empty());
  EXPECT_EQ(infThreads({InfColor{}})[0].name, "Faden 1");
}

TEST(Inf, ColoursAnExpOrDstReadAndDefaultsTheRest) {
  // Three colour changes, an INF of two colours: four threads.
  const auto plan = planOf({{1, 1, Command::Stitch},
                            {1, 1, Command::ColorChange},
                            {2, 1, Command::Stitch},
                            {2, 1, Command::ColorChange},
                            {3, 1, Command::Stitch},
                            {3, 1, Command::ColorChange},
                            {4, 1, Command::Stitch}});
  // One colour change makes two colour blocks, hence two INF records.
  const Bytes inf = writeInf(planOf({{0, 0, Command::ColorChange}},
                                    {{"a", "#112233", "One", std::nullopt}, {"b", "#445566", "", std::nullopt}}));
  const Result<Bytes> dst = formatByExtension("dst")->write(plan, "d");
  ASSERT_TRUE(dst);
  const Result<plan::StitchPlan> read = readMachineFile("d.dst", *dst, inf);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->threadOrder.size(), 4u);
  EXPECT_EQ(read->threadOrder[0].name, "One");
  EXPECT_EQ(read->threadOrder[1].id, "file-1");
  EXPECT_EQ(read->threadOrder[1].name, "#445566");
  // Threads past the end of the INF get "view-" ids and default colours, numbered by their place
  // in the whole list.
  EXPECT_EQ(read->threadOrder[2].id, "view-2");
  EXPECT_EQ(read->threadOrder[2].hex, "#1f9d55");
  EXPECT_EQ(read->threadOrder[3].hex, "#e6a817");
}

TEST(Bmp, WritesEightBitPicturesWithTheFixedPalette) {
  const Bytes rgba = testing::bytesOf("ff0000ff 0000ffff");
  const Result<Bytes> bmp = writeBmp(rgba, 2, 1);
  ASSERT_TRUE(bmp);
  // The pixels start at 54 + 256 * 4 = 1078 (36 04), and one padded row of 4 bytes brings the file
  // to 1082 (3a 04).
  EXPECT_EQ(hex(*bmp, 0, 54),
            "42 4d 3a 04 00 00 00 00 00 00 36 04 00 00 28 00 00 00 02 00 00 00 01 00 00 00 01 00 08 00 "
            "00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(hex(*bmp, 54 + 4, 4), "00 00 80 00");   // fixed colour 1
  EXPECT_EQ(hex(*bmp, 54 + 40, 4), "00 20 40 00");  // cube colour 10
  EXPECT_EQ(hex(*bmp, 1078), "f9 fc 00 00");        // red, blue, row padding
}

TEST(Bmp, MapsColoursToTheNearestEntryAndPadsRows) {
  Bytes rgba;
  for (std::uint8_t v : {255, 0, 200}) rgba.insert(rgba.end(), {v, v, v, 255});
  const Result<Bytes> bmp = writeBmp(rgba, 3, 1);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(hex(*bmp, 1078), "ff 00 07 00");
  // Rows are padded to a multiple of four bytes, so widths 99 and 100 both give 1078 + 100 * 100 =
  // 11078.
  EXPECT_EQ(writeBmp(Bytes(100 * 100 * 4, 255), 100, 100)->size(), 11078u);
  EXPECT_EQ(writeBmp(Bytes(99 * 100 * 4, 255), 99, 100)->size(), 11078u);
  // Rows are stored bottom-up: the top row comes last.
  const Result<Bytes> tall = writeBmp(testing::bytesOf("ffffffff 000000ff"), 1, 2);
  EXPECT_EQ(hex(*tall, 1078), "00 00 00 00 ff 00 00 00");
  // The buffer holds three pixels, 12 bytes, and a 2 by 2 picture needs 16.
  EXPECT_FALSE(writeBmp(rgba, 2, 2));
}

}  // namespace
}  // namespace engine::formats
