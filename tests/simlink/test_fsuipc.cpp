// The link client against a scripted in-process peer: record bytes, every result code and
// the copy-back rules, with no real waiting.
#include <gtest/gtest.h>

#include <cstring>

#include "core/coordinates.h"
#include "simlink/fsuipc.h"
#include "tests/simlink/loop_transport.h"

namespace vx {
namespace {

using test::Loop_Transport;

// Packs each value as four bytes, low byte first, so Words({0x3304}) gives 04 33 00 00, the order
// the batch area holds its words in.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> w) {
  std::vector<uint8_t> out;
  for (uint32_t v : w)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

// Opens against the peer's default script, so the single batch sent is the whole handshake.
TEST(IpcClient, HandshakeBatchBytes) {
  Loop_Transport t;
  int32_t result = -1;
  ASSERT_TRUE(Ipc_Open(0, result));
  EXPECT_EQ(result, Ipc_Ok);
  ASSERT_EQ(t.Batches.size(), 1u);
  // read 0x3304 (4 bytes, first read), read 0x3308 (second read), write 2 bytes of 0 to
  // 0x330A, end marker: 20 + 20 + 14 + 4 bytes, little-endian, packed.
  std::vector<uint8_t> want = Words({1, 0x3304, 4, 1, 0, 1, 0x3308, 4, 2, 0, 2, 0x330A, 2});
  // The write's two data bytes follow its 12-byte header with no padding, so the end-marker word
  // starts at byte 20 + 20 + 14 = 54.
  want.insert(want.end(), {0, 0});
  auto tail = Words({0});
  want.insert(want.end(), tail.begin(), tail.end());
  const std::vector<uint8_t>& sent = t.Batches[0];
  // Only the first 58 bytes are compared. The rest of the area is not part of the batch and is not
  // checked.
  EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + static_cast<long>(want.size())), want);

  EXPECT_EQ(t.Registered, "FSASMLIB:IPC");
  EXPECT_EQ(t.Atom_Name, "FSASMLIB:IPC:1A2C:1");
  EXPECT_EQ(t.Mapping_Name, "FSASMLIB:IPC:1A2C:1");
  ASSERT_EQ(t.Sent.size(), 1u);
  EXPECT_EQ(t.Sent[0].Window, 11u);
  EXPECT_EQ(t.Sent[0].Msg, 0xC123u);
  // The client passes the 16-bit atom 0xC00D as a signed value, so the int32 wparam is negative
  // and the transport's unsigned record reads 0xFFFFC00D.
  EXPECT_EQ(t.Sent[0].WParam, 0xFFFFC00Du) << "atom held sign-extended";
  EXPECT_EQ(t.Sent[0].LParam, 0u);
  EXPECT_EQ(t.Sent[0].Timeout, 2000u);
  EXPECT_EQ(Ipc.Fsuipc_Version, 0x29750000);
  EXPECT_EQ(Ipc.Fs_Version, 6) << "low word only after opening";
  // Sleep_Ms here only records, so this checks that the client asked for one 100 ms pause even
  // though the first send succeeded.
  EXPECT_EQ(t.Sleeps, std::vector<uint32_t>{100});
  // The handshake's write of two zero bytes to 0x330A reached the peer's own memory, not just the
  // area.
  EXPECT_EQ(t.Peer.Peek(0x330A, 2), (std::vector<uint8_t>{0, 0}));
}

TEST(IpcClient, AreaNameUsesUpperHexWithoutLeadingZeros) {
  EXPECT_EQ(Ipc_Area_Name(0x1A2C), "FSASMLIB:IPC:1A2C:1");
  EXPECT_EQ(Ipc_Area_Name(0xFFFFFFFF), "FSASMLIB:IPC:FFFFFFFF:1");
  // Eight hex digits is the longest a pid can give: 13 characters of prefix, 8 digits and ":1"
  // make 23.
  EXPECT_EQ(Ipc_Area_Name(0xFFFFFFFF).size(), 23u);
}

// One opening scenario: setup scripts the transport or peer before Ipc_Open, requested is the
// simulator number passed in (0 in most cases, 6 where a particular simulator is asked for), and
// want is the expected result code.
struct Open_Case {
  const char* name;
  std::function<void(Loop_Transport&)> setup;
  int32_t requested;
  int32_t want;
};

TEST(IpcClient, OpeningResultCodes) {
  // Builds a setup that scripts both version words. fs is unsigned so tags such as 0xFADE0002 can
  // be written as they are and then stored as int32. In the cases, 0x19980005 is accepted and
  // 0x19980004 is not, and 0x99990000 is negative as int32, so it is refused. A high word other
  // than 0xFADE is refused, and with 6 requested the low word must be 6.
  auto versions = [](int32_t fsuipc, uint32_t fs) {
    return [=](Loop_Transport& t) {
      Peer_Script s;
      s.Fsuipc_Version = fsuipc;
      s.Fs_Version = static_cast<int32_t>(fs);
      t.Peer.Set_Script(s);
    };
  };
  // Fail_Sends = 11 makes every attempt fail. With Send_Error left at 0 the failure reads as a
  // time-out, and with 111 it reads as a send error. With 10 failures the eleventh and last
  // attempt gets through.
  const std::vector<Open_Case> cases = {
      {"ok", [](Loop_Transport&) {}, 0, Ipc_Ok},
      {"no window", [](Loop_Transport& t) { t.Has_Module = false; }, 0, Ipc_Err_No_Fs},
      {"register fails", [](Loop_Transport& t) { t.Register_Fails = true; }, 0, Ipc_Err_Register_Msg},
      {"atom fails", [](Loop_Transport& t) { t.Atom_Fails = true; }, 0, Ipc_Err_Atom},
      {"mapping fails", [](Loop_Transport& t) { t.Mapping_Fails = true; }, 0, Ipc_Err_Map},
      {"mapping exists", [](Loop_Transport& t) { t.Mapping_Exists = true; }, 0, Ipc_Err_Map},
      {"view fails", [](Loop_Transport& t) { t.View_Fails = true; }, 0, Ipc_Err_View},
      {"oldest accepted version", versions(0x19980005, 0xFADE0002), 0, Ipc_Ok},
      {"one below", versions(0x19980004, 0xFADE0002), 0, Ipc_Err_Version},
      {"negative version", versions(static_cast<int32_t>(0x99990000), 0xFADE0002), 0, Ipc_Err_Version},
      {"not the simulator's tag", versions(0x29750000, 0xFADF0002), 0, Ipc_Err_Version},
      {"bad version on the simulator's window",
       [&](Loop_Transport& t) {
         // The same too-old version as "one below". Because only the simulator's window (12) is
         // found, the result is Ipc_Err_Running instead of Ipc_Err_Version.
         versions(0x19980004, 0xFADE0002)(t);
         t.Has_Module = false;
         t.Has_Fs = true;
       },
       0, Ipc_Err_Running},
      {"good version on the simulator's window",
       [](Loop_Transport& t) {
         // Find_Window now answers only for the simulator's class, and a good version still opens
         // through it.
         t.Has_Module = false;
         t.Has_Fs = true;
       },
       0, Ipc_Ok},
      {"requested simulator runs", versions(0x29750000, 0xFADE0006), 6, Ipc_Ok},
      {"another simulator runs", versions(0x29750000, 0xFADE0002), 6, Ipc_Err_Wrong_Fs},
      {"sends time out", [](Loop_Transport& t) { t.Fail_Sends = 11; }, 0, Ipc_Err_Timeout},
      {"sends fail", [](Loop_Transport& t) { t.Fail_Sends = 11, t.Send_Error = 111; }, 0, Ipc_Err_Send_Msg},
      {"eleventh send gets through", [](Loop_Transport& t) { t.Fail_Sends = 10; }, 0, Ipc_Ok},
      {"bad reply value",
       [](Loop_Transport& t) {
         // A reply value of 0 from the peer is treated as bad data, not as a failed send.
         Peer_Script s;
         s.Reply_Value = 0;
         t.Peer.Set_Script(s);
       },
       0, Ipc_Err_Bad_Data},
  };
  for (const Open_Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh transport for each case. Its constructor installs it and its destructor closes and
    // resets the link, so no case sees another's link.
    Loop_Transport t;
    c.setup(t);
    int32_t result = -1;
    const bool ok = Ipc_Open(c.requested, result);
    EXPECT_EQ(result, c.want) << Ipc_Result_Text(result);
    EXPECT_EQ(ok, c.want == Ipc_Ok);
    if (!ok) {
      // A failed opening releases whatever it took.
      EXPECT_EQ(Ipc.Ipc_View, nullptr);
      // These counters fall only through Delete_Atom of 0xC00D, Unmap_View and Close_Mapping, so
      // zero means each resource taken was handed back.
      EXPECT_EQ(t.Atoms_Live, 0);
      EXPECT_EQ(t.Mappings_Live, 0);
      EXPECT_EQ(t.Views_Live, 0);
    }
  }
}

TEST(IpcClient, RetriesPauseBetweenSends) {
  Loop_Transport t;
  t.Fail_Sends = 11;
  int32_t result = 0;
  EXPECT_FALSE(Ipc_Open(0, result));
  // Eleven sends with ten 100 ms pauses: there is no pause after the last failure.
  EXPECT_EQ(t.Sends, 11);
  EXPECT_EQ(t.Sleeps, std::vector<uint32_t>(10, 100));
}

TEST(IpcClient, HandshakeRepeatsWhileAVersionIsZero) {
  Loop_Transport t;
  Peer_Script s;
  s.Fs_Version = 0;
  t.Peer.Set_Script(s);
  int32_t result = 0;
  EXPECT_FALSE(Ipc_Open(0, result));
  EXPECT_EQ(result, Ipc_Err_Version);
  // Five handshake attempts in all before Ipc_Err_Version. Byte 40 is the start of the third
  // record, after two 20-byte read records.
  EXPECT_EQ(t.Sends, 5);
  // Later attempts queue the same three records again.
  for (const auto& b : t.Batches) EXPECT_EQ(Ipc_Get32(b.data() + 40), Ipc_Rec_Write);
}

// A second Ipc_Open is refused with Ipc_Err_Open and must not disturb the open link, which still
// reads the peer's version.
TEST(IpcClient, SecondOpenIsRefusedAndTheFirstLinkStillWorks) {
  Loop_Transport t;
  int32_t result = 0;
  ASSERT_TRUE(Ipc_Open(0, result));
  EXPECT_FALSE(Ipc_Open(0, result));
  EXPECT_EQ(result, Ipc_Err_Open);
  int32_t v = 0;
  ASSERT_TRUE(Ipc_Read(Offset_Fsuipc_Version, 4, &v, result));
  ASSERT_TRUE(Ipc_Process(result));
  EXPECT_EQ(v, 0x29750000);
}

// Each call before opening reports Ipc_Err_Not_Open. After opening, processing with nothing queued
// reports Ipc_Err_No_Data and does not reach the transport.
TEST(IpcClient, CallsWithoutALink) {
  Loop_Transport t;
  int32_t result = 0, v = 0;
  EXPECT_FALSE(Ipc_Read(0x560, 4, &v, result));
  EXPECT_EQ(result, Ipc_Err_Not_Open);
  EXPECT_FALSE(Ipc_Write(0x560, 4, &v, result));
  EXPECT_EQ(result, Ipc_Err_Not_Open);
  EXPECT_FALSE(Ipc_Process(result));
  EXPECT_EQ(result, Ipc_Err_Not_Open);
  ASSERT_TRUE(Ipc_Open(0, result));
  const int sends = t.Sends;
  EXPECT_FALSE(Ipc_Process(result));
  EXPECT_EQ(result, Ipc_Err_No_Data);
  EXPECT_EQ(t.Sends, sends) << "an empty batch is not sent";
}

TEST(IpcClient, SizeLimitCountsTheEndMarkerIn64Bits) {
  Loop_Transport t;
  int32_t result = 0;
  ASSERT_TRUE(Ipc_Open(0, result));
  // Static so that an area-sized buffer is not put on the stack.
  static uint8_t big[Ipc_Area_Size];
  // 16-byte header + data + 4-byte end marker = exactly the area.
  const uint32_t fits = Ipc_Area_Size - 4 - 16;
  struct Case {
    uint32_t size;
    bool ok;
  } cases[] = {{fits + 1, false}, {0xFFFFFFFFu, false}, {0xFFFFFFF0u, false}, {fits, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Ipc_Next is where the next record goes in the view; a refused request must leave it where it
    // was.
    const uint8_t* before = Ipc.Ipc_Next;
    EXPECT_EQ(Ipc_Read(0x100, c.size, big, result), c.ok);
    EXPECT_EQ(result, c.ok ? Ipc_Ok : Ipc_Err_Size);
    if (!c.ok) {
      EXPECT_EQ(Ipc.Ipc_Next, before) << "nothing queued";
    }
  }
  // The area is full: not even an empty write fits now.
  EXPECT_FALSE(Ipc_Write(0x100, 0, nullptr, result));
  EXPECT_EQ(result, Ipc_Err_Size);
  EXPECT_TRUE(Ipc_Process(result));
  // 16 + fits = Ipc_Area_Size - 4, so the end marker lands exactly in the area's last word.
  EXPECT_EQ(Ipc_Get32(t.Batches.back().data() + Ipc_Area_Size - 4), 0u) << "end marker in the last word";
}

TEST(IpcClient, ReadsWithoutDestinationOrSizeCopyNothing) {
  Loop_Transport t;
  int32_t result = 0;
  ASSERT_TRUE(Ipc_Open(0, result));
  int32_t a = 77, b = 78;
  ASSERT_TRUE(Ipc_Read(Offset_Fsuipc_Version, 4, nullptr, result));
  ASSERT_TRUE(Ipc_Read(Offset_Fsuipc_Version, 0, &a, result));
  ASSERT_TRUE(Ipc_Read(Offset_Fsuipc_Version, 4, &b, result));
  ASSERT_TRUE(Ipc_Process(result));
  EXPECT_EQ(a, 77);
  EXPECT_EQ(b, 0x29750000);
  const auto& sent = t.Batches.back();
  // A read record is a 16-byte header plus room for its data. The size-4 read spans bytes 0..19
  // and the size-0 read spans 20..35, so the third starts at 36. The header's fourth word is 0 for
  // both reads that copy nothing.
  EXPECT_EQ(Ipc_Get32(sent.data() + 12), 0u);
  EXPECT_EQ(Ipc_Get32(sent.data() + 20 + 12), 0u);
  EXPECT_EQ(Ipc_Get32(sent.data() + 36 + 12), 3u) << "the third read";
}

// A reply that is not what was sent fails and never writes where the area says.
TEST(IpcClient, TamperedRepliesFailWithoutCopying) {
  struct Case {
    const char* name;
    std::function<void(uint8_t*)> tamper;
  };
  // Offsets into the reply. The read record has its type at 0, offset at 4, size at 8 and
  // destination word at 12, with data at 16..19. The write record starts at 20 and its header ends
  // at 32, with data at 32..35. The end marker is at 36.
  const std::vector<Case> cases = {
      {"size grown", [](uint8_t* a) { Ipc_Put32(a + 8, 8); }},
      {"size huge", [](uint8_t* a) { Ipc_Put32(a + 8, 0xFFFFFFF0u); }},
      {"destination word changed", [](uint8_t* a) { Ipc_Put32(a + 12, 2); }},
      {"offset changed", [](uint8_t* a) { Ipc_Put32(a + 4, 0x3308); }},
      {"unknown type", [](uint8_t* a) { Ipc_Put32(a, 3); }},
      {"write turned into a read", [](uint8_t* a) { Ipc_Put32(a + 20, 1); }},
      {"end marker early", [](uint8_t* a) { Ipc_Put32(a + 20, 0); }},
      {"end marker missing", [](uint8_t* a) { Ipc_Put32(a + 20 + 12 + 4, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loop_Transport t;
    int32_t result = 0;
    // Each case opens its own link, so one case's rejected reply cannot affect the next.
    ASSERT_TRUE(Ipc_Open(0, result));
    int32_t v = 55;
    uint32_t w = 9;
    ASSERT_TRUE(Ipc_Read(Offset_Fsuipc_Version, 4, &v, result));
    ASSERT_TRUE(Ipc_Write(0x4000, 4, &w, result));
    t.Tamper = c.tamper;
    EXPECT_FALSE(Ipc_Process(result));
    EXPECT_EQ(result, Ipc_Err_Bad_Data);
    EXPECT_EQ(v, 55);
    // The link stays open with an empty area.
    EXPECT_EQ(Ipc.Ipc_Next, Ipc.Ipc_View);
    t.Tamper = nullptr;
    // With the tampering removed, the same link reads normally, so the rejection did not close it.
    ASSERT_TRUE(Ipc_Read(Offset_Fsuipc_Version, 4, &v, result));
    EXPECT_TRUE(Ipc_Process(result));
    EXPECT_EQ(v, 0x29750000);
  }
}

TEST(IpcClient, CorruptRecordFromThePeer) {
  Loop_Transport t;
  int32_t result = 0;
  ASSERT_TRUE(Ipc_Open(0, result));
  // Starts from the current script so the defaults stay and only Corrupt_Next changes.
  Peer_Script s = t.Peer.Script();
  s.Corrupt_Next = 1;
  t.Peer.Set_Script(s);
  int32_t v = 1;
  ASSERT_TRUE(Ipc_Read(Offset_Fsuipc_Version, 4, &v, result));
  EXPECT_FALSE(Ipc_Process(result));
  EXPECT_EQ(result, Ipc_Err_Bad_Data);
  // The corrupt reply is rejected before any copy, so v keeps its old value.
  EXPECT_EQ(v, 1);
}

TEST(IpcClient, WritesReachThePeer) {
  Loop_Transport t;
  int32_t result = 0;
  ASSERT_TRUE(Ipc_Open(0, result));
  const uint8_t data[3] = {0xAB, 0xCD, 0xEF};
  ASSERT_TRUE(Ipc_Write(0x0BC0, 3, data, result));
  ASSERT_TRUE(Ipc_Process(result));
  // Peek shows the three bytes landed at 0x0BC0 in the peer's memory.
  EXPECT_EQ(t.Peer.Peek(0x0BC0, 3), (std::vector<uint8_t>{0xAB, 0xCD, 0xEF}));
}

TEST(IpcClient, CloseReleasesEverythingAndResetForgets) {
  Loop_Transport t;
  int32_t result = 0;
  ASSERT_TRUE(Ipc_Open(0, result));
  Ipc_Close();
  EXPECT_EQ(t.Atoms_Live, 0);
  EXPECT_EQ(t.Mappings_Live, 0);
  EXPECT_EQ(t.Views_Live, 0);
  EXPECT_EQ(Ipc.Ipc_View, nullptr);
  EXPECT_EQ(Ipc.Ipc_Window, 0u);
  // After Ipc_Close the same atom and mapping names can be taken again.
  ASSERT_TRUE(Ipc_Open(0, result)) << result;
  Ipc_Reset();
  EXPECT_EQ(Ipc.Ipc_View, nullptr);
  // Ipc_Reset clears the link's state while the mapping from the second open stays live.
  EXPECT_EQ(t.Mappings_Live, 1) << "reset releases nothing";
}

TEST(IpcClient, ResultAndSimulatorTexts) {
  EXPECT_STREQ(Ipc_Result_Text(0), "Okay");
  EXPECT_STREQ(Ipc_Result_Text(2), "Cannot link to FSUIPC or WideClient");
  EXPECT_STREQ(Ipc_Result_Text(15), "Read or Write request cannot be added, memory for Process is full");
  // Codes outside the table, above 15 or negative, give an empty text rather than failing.
  EXPECT_STREQ(Ipc_Result_Text(16), "");
  EXPECT_STREQ(Ipc_Result_Text(-1), "");
  EXPECT_STREQ(Ipc_Sim_Name(6), "FS2002");
  EXPECT_STREQ(Ipc_Sim_Name(9), "");
}

// The peer's position words read back through the simulator's own conversion.
TEST(IpcPeer, PositionWordsRoundTrip) {
  // Includes the south pole and longitudes near ±180, where the split into high and low words is
  // at its limits. 1e-9 degrees is the tolerance.
  const double cases[][2] = {{0, 0}, {45.5, 5.25}, {-33.9, 151.2}, {89.99, -179.99}, {-90, 179.5}, {48.8566, 2.3522}};
  for (const auto& c : cases) {
    int32_t hi = 0;
    uint32_t lo = 0;
    // The degrees are split into a signed high word and an unsigned low word, and the simulator's
    // conversion joins them back.
    Lat_To_FS64(c[0], hi, lo);
    EXPECT_NEAR(FS64_To_Lat_Deg(hi, lo), c[0], 1e-9);
    Lon_To_FS64(c[1], hi, lo);
    EXPECT_NEAR(FS64_To_Lon_Deg(hi, lo), c[1], 1e-9);
  }
}

}  // namespace
}  // namespace vx
