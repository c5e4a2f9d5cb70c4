// The game frame reader: reassembly across any chunking, and refusal of impossible headers.

#include "net/normal_packet.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "net/frame.h"
#include "net_test_util.h"

namespace {

using nettest::Bytes;
using nettest::Text;

// The numbers are wider than on the wire, where Encode narrows them to 8 bits for the type and 16
// for the rest. The defaulted comparison lets a test compare whole lists of frames.
struct Frame {
  std::int32_t type, moduleID, msgID, code;
  std::string body;
  bool operator==(const Frame&) const = default;
};

// Collects what a NormalPacket delivers through its callback. The callback holds this object's
// address, so a Reader has to stay where it was constructed.
class Reader {
 public:
  Reader()
      : packet_([this](std::int32_t t, std::int32_t m, std::int32_t i, std::int32_t c,
                       std::vector<std::uint8_t>&& body) {
          frames.push_back({t, m, i, c, Text(body)});
        }) {}
  bool Feed(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
    return packet_.WriteData(bytes.data(), from, count);
  }
  net::NormalPacket& Packet() { return packet_; }
  std::vector<Frame> frames;

 private:
  net::NormalPacket packet_;
};

// The result is dereferenced unchecked, so the body must not exceed kMaxBody; EncodeFrame returns
// nothing for a longer one.
std::vector<std::uint8_t> Encode(const Frame& f) {
  return *net::EncodeFrame(static_cast<std::uint8_t>(f.type), static_cast<std::uint16_t>(f.moduleID),
                           static_cast<std::uint16_t>(f.msgID), static_cast<std::uint16_t>(f.code),
                           Bytes(f.body));
}

std::vector<std::uint8_t> Concat(const std::vector<Frame>& frames) {
  std::vector<std::uint8_t> out;
  for (const auto& f : frames) {
    auto bytes = Encode(f);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// The middle frame has no body, so two headers follow each other directly. 65535 is the largest
// 16-bit value, and 40000 would turn negative if it were read as a signed 16-bit number.
const std::vector<Frame> kThree = {{2, 7, 9, 0, "hello"}, {3, 1, 2, 7, ""}, {2, 65535, 40000, 0, "x"}};

TEST(NormalPacketTest, ASplitAfterAnyByteReassemblesEveryFrameInOrder) {
  const auto stream = Concat(kThree);
  // Both ends are included, so an empty chunk before or after the data must be accepted too. The
  // stream has 17 + 12 + 13 = 42 bytes, which makes 43 cuts.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    Reader reader;
    ASSERT_TRUE(reader.Feed(stream, 0, cut));
    ASSERT_TRUE(reader.Feed(stream, cut, stream.size() - cut));
    EXPECT_EQ(reader.frames, kThree) << "cut after byte " << cut;
  }
}

TEST(NormalPacketTest, OneByteChunksAndRandomChunksGiveTheSameFrames) {
  std::vector<Frame> frames = kThree;
  // With chunks of at most 700 bytes, this body needs at least eight of them.
  frames.push_back({2, 4, 4, 0, std::string(5000, 'b')});
  const auto stream = Concat(frames);
  {
    Reader reader;
    for (std::size_t i = 0; i < stream.size(); ++i)
      ASSERT_TRUE(reader.Feed(stream, i, 1));
    EXPECT_EQ(reader.frames, frames);
  }
  // The fixed seed gives the same chunk sizes on every run, so a failure can be repeated. The
  // generator lives outside the loop, so the rounds go on through its sequence instead of
  // repeating one split.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    Reader reader;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + random() % 700);
      ASSERT_TRUE(reader.Feed(stream, at, n));
      at += n;
    }
    EXPECT_EQ(reader.frames, frames);
  }
}

TEST(NormalPacketTest, SeveralFramesInOneChunkAreAllQueuedInOrder) {
  const auto stream = Concat(kThree);
  Reader reader;
  ASSERT_TRUE(reader.Feed(stream, 0, stream.size()));
  EXPECT_EQ(reader.frames, kThree);
}

// The length field counts the ten header bytes after itself plus the body, high byte first: 0, 10
// means 12 bytes in all. No body byte will follow to trigger delivery, so the frame must be handed
// over as soon as its header is complete, with nothing left pending.
TEST(NormalPacketTest, ALengthOfTenIsAnEmptyBodyEvenWhenTheHeaderEndsTheChunk) {
  const auto header = Encode({2, 5, 6, 0, ""});
  ASSERT_EQ(header.size(), 12u);
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[1], 10);
  Reader reader;
  ASSERT_TRUE(reader.Feed(header, 0, header.size()));
  EXPECT_EQ(reader.frames, (std::vector<Frame>{{2, 5, 6, 0, ""}}));
  EXPECT_FALSE(reader.Packet().IsWaitingData());
  EXPECT_EQ(reader.Packet().HeaderBytes(), 0u);
}

TEST(NormalPacketTest, ABodySplitOverSeveralChunksIsDeliveredOnceWhole) {
  const Frame big{2, 1, 1, 0, std::string(3000, 'z')};
  const auto bytes = Encode(big);
  Reader reader;
  // The chunks hold 1012, 1000 and 1000 of the 3012 bytes; nothing may be delivered before the
  // last one.
  ASSERT_TRUE(reader.Feed(bytes, 0, 12 + 1000));
  ASSERT_TRUE(reader.Feed(bytes, 12 + 1000, 1000));
  EXPECT_TRUE(reader.frames.empty());
  EXPECT_TRUE(reader.Packet().IsWaitingData());
  ASSERT_TRUE(reader.Feed(bytes, 12 + 2000, 1000));
  EXPECT_EQ(reader.frames, std::vector<Frame>{big});
}

TEST(NormalPacketTest, ALengthBelowTenIsRejectedAndSoIsEverythingAfterItUntilReset) {
  // Ten header bytes always follow the length field, so 0 to 9 cannot be true lengths. After such
  // a header the frame boundaries are lost, which is why even a good frame is refused until Reset.
  for (std::uint8_t length = 0; length < 10; ++length) {
    std::vector<std::uint8_t> bad(12, 0);
    bad[1] = length;
    const auto good = Encode({2, 1, 1, 0, "ok"});
    Reader reader;
    EXPECT_FALSE(reader.Feed(bad, 0, bad.size())) << "length " << int(length);
    EXPECT_FALSE(reader.Feed(good, 0, good.size()));
    EXPECT_TRUE(reader.frames.empty());
    reader.Packet().Reset();
    EXPECT_TRUE(reader.Feed(good, 0, good.size()));
    EXPECT_EQ(reader.frames.size(), 1u);
  }
}

TEST(NormalPacketTest, FramesBeforeARejectedHeaderInTheSameChunkAreKept) {
  auto stream = Concat({{2, 1, 1, 0, "first"}});
  // Twelve zero bytes are a complete header with length 0. A false result does not take back
  // frames already delivered from the same chunk.
  const std::vector<std::uint8_t> bad(12, 0);
  stream.insert(stream.end(), bad.begin(), bad.end());
  Reader reader;
  EXPECT_FALSE(reader.Feed(stream, 0, stream.size()));
  EXPECT_EQ(reader.frames, (std::vector<Frame>{{2, 1, 1, 0, "first"}}));
}

TEST(NormalPacketTest, TheLargestRequestBodyFillsTheLengthField) {
  const std::string body(net::FrameHeader::kMaxBody, 'q');
  // 65535, the most the 16-bit length can say, less the ten counted header bytes; with the whole
  // 12-byte header the frame takes 65537 bytes. One more body byte would need length 65536, so
  // EncodeFrame has to refuse it rather than let the field wrap.
  ASSERT_EQ(body.size(), 65525u);
  const auto bytes = Encode({1, 3, 4, 0, body});
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes.size(), 65537u);
  EXPECT_FALSE(net::EncodeFrame(1, 3, 4, 0, Bytes(body + "q")).has_value());
  Reader reader;
  ASSERT_TRUE(reader.Feed(bytes, 0, bytes.size()));
  ASSERT_EQ(reader.frames.size(), 1u);
  EXPECT_EQ(reader.frames[0].body.size(), 65525u);
}

TEST(NormalPacketTest, TheDefaultReaderQueuesOnTheCurrentQueue) {
  // Has to exist before the data is written: a packet built without a callback delivers to
  // whichever queue is current.
  nettest::CurrentQueue queue;
  net::NormalPacket packet;
  const auto bytes = Encode({2, 8, 9, 3, "abc"});
  ASSERT_TRUE(packet.WriteData(bytes.data(), 0, bytes.size()));
  auto entries = queue->TakeAll();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].code, 3);
  EXPECT_EQ(entries[0].msgType, 2);
  EXPECT_EQ(entries[0].moduleID, 8);
  EXPECT_EQ(entries[0].msgID, 9);
  EXPECT_EQ(Text(entries[0].content), "abc");
}

}  // namespace
