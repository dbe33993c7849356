/*
 * These tests check how RaiseForErrorCode turns a negative error code into a thrown exception, and
 * how ErrorCodeToMessageId picks the message id for that code. A table of rows sets, for each
 * code, the most derived class, the group base, the text and the stored code. The COMM_ERROR_ROWS
 * list is checked for exactly one leaf class per row, each below its group. Codes the table does
 * not class fall back to a plain EVnkException. Non-negative codes, and calls that only load, come
 * back as return values instead of being thrown.
 */
#include "comm/CommExcept.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <typeindex>

namespace {

using namespace comm;

// Is<T> is true when e's dynamic type is T or derives from it, so one helper serves both the leaf
// check and the group check.
template <typename T>
bool Is(const std::exception& e) {
  return dynamic_cast<const T*>(&e) != nullptr;
}

struct Row {
  std::int32_t code;
  std::function<bool(const std::exception&)> isLeaf;
  std::function<bool(const std::exception&)> isGroup;
  std::uint16_t id;
  const char* text;
  // The stored code differs by family. EVnkException keeps the negative code, EInOutError keeps
  // the positive error number (-2 gives 2), and EOutOfMemory holds neither, so its row lists 0.
  std::int32_t errorCode;  // ErrorCode (EVnkException) or error number (EInOutError)
};

TEST(CommExcept, CodesRaiseTheirClassIdAndText) {
  // Codes -1, -163 and -3011 have no class of their own and expect the generic "Venk exception"
  // with code 0. An empty text stands for a code whose message is blank.
  const std::vector<Row> rows = {
      {-2011, Is<ENoPortSelected>, Is<EOpenComm>, 11211,
       "The ComNumber property of the TVnkComPort has not been set", -2011},
      {-3006, Is<EOutputBufferTooSmall>, Is<ESerialIO>, 11306, "Output buffer too small for block", -3006},
      {-2001, Is<EBadId>, Is<EOpenComm>, 11201, "ie_BadId - Specified comport doesn't exist", -2001},
      {-2008, Is<EAlreadyOpen>, Is<EOpenComm>, 11208, "ie_Open - device already open", -2008},
      {-1001, Is<EBadHandle>, Is<EGeneral>, 11101, "Bad handle passed to com function", -1001},
      {-4002, Is<EModemBusy>, Is<EModem>, 11402, "Modem is busy elsewhere", -4002},
      {-5003, Is<EBadTriggerHandle>, Is<ETrigger>, 11503, "Bad trigger handle", -5003},
      {-2, Is<EInOutError>, Is<EInOutError>, 11002, "File not found", 2},
      {-162, Is<EInOutError>, Is<EInOutError>, 11962, "General failure", 162},
      {-8, Is<EOutOfMemory>, Is<EOutOfMemory>, 11008, "Insufficient memory", 0},
      {-3, Is<EInOutError>, Is<EInOutError>, 11003, "Path not found", 3},
      {-103, Is<EInOutError>, Is<EInOutError>, 11903, "File/device not open", 103},
      {-31, Is<EInOutError>, Is<EInOutError>, 11031, "", 31},
      {-1, Is<EVnkException>, Is<EVnkException>, 11001, "Venk exception", 0},
      {-163, Is<EVnkException>, Is<EVnkException>, 11963, "Venk exception", 0},
      {-3010, Is<ELineStalled>, Is<ESerialIO>, 11310, "The line took no byte within the idle limit", -3010},
      {-3011, Is<EVnkException>, Is<EVnkException>, 11311, "Venk exception", 0},
      {-7003, Is<EInternal>, Is<EGeneral>, 11703, "", -7003},
      {-1006, Is<EInternal>, Is<EGeneral>, 11106, "Internal error creating window class", -1006},
      {-6008, Is<EProtocol>, Is<EVnkException>, 11608, "", -6008},
      {-8074, Is<EFaxBusy>, Is<EFax>, 11874, "", -8074},
      {-7010, Is<EDatabaseFull>, Is<EINI>, 11710, "", -7010},
      {-13805, Is<ETapiCallUnavail>, Is<ETapi>, 13805, "", -13805},
      {-13850, Is<ETapiInvalParam>, Is<ETapi>, 13850, "", -13850},
      {-13886, Is<ETapiNoMultipleInstance>, Is<ETapi>, 13886, "", -13886},
      {-13928, Is<ETapiBusy>, Is<ETapi>, 13228, "", -13928},
      {-13933, Is<ETapi16Disabled>, Is<ETapi>, 13233, "", -13933},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(ErrorCodeToMessageId(row.code), row.id);
    bool raised = false;
    try {
      RaiseForErrorCode(row.code);
    } catch (const std::exception& e) {
      raised = true;
      EXPECT_TRUE(row.isLeaf(e));
      EXPECT_TRUE(row.isGroup(e));
      EXPECT_EQ(std::string(e.what()), row.text);
      // EOutOfMemory derives from neither of the two bases tested here, so its row is checked only
      // by type.
      if (const auto* vnk = dynamic_cast<const EVnkException*>(&e)) EXPECT_EQ(vnk->ErrorCode(), row.errorCode);
      else if (const auto* io = dynamic_cast<const EInOutError*>(&e)) EXPECT_EQ(io->ErrorCode(), row.errorCode);
      else EXPECT_TRUE(Is<EOutOfMemory>(e));
    }
    // raised catches a code that returned instead of throwing, which the try block alone would let
    // pass.
    EXPECT_TRUE(raised);
  }
}

TEST(CommExcept, UnclassedCodesAreNotInAnyGroup) {
  for (std::int32_t code : {-1, -163, -1010, -3011, -6007, -13804, -13849, -13934}) {
    SCOPED_TRACE(code);
    try {
      RaiseForErrorCode(code);
      ADD_FAILURE() << "nothing raised";
    } catch (const EVnkException& e) {
      // Comparing typeid exactly rejects any subclass, so a classed leaf would fail here even
      // though the catch clause accepts it.
      EXPECT_EQ(typeid(e), typeid(EVnkException));
      EXPECT_EQ(e.ErrorCode(), 0);
      EXPECT_STREQ(e.what(), "Venk exception");
    }
  }
}

TEST(CommExcept, EveryRowHasItsOwnLeafBelowItsGroup) {
  std::set<std::type_index> classes;
  int rows = 0;
// Catching by Group means a leaf placed under the wrong group escapes the handler and fails the
// test. The message must equal the loaded text for the row's id.
#define CHECK_ROW(code, Name, Group)                         \
  ++rows;                                                    \
  try {                                                      \
    RaiseForErrorCode(code);                                 \
    ADD_FAILURE() << code;                                   \
  } catch (const Group& e) {                                 \
    EXPECT_EQ(typeid(e), typeid(E##Name)) << code;           \
    EXPECT_EQ(e.ErrorCode(), code);                          \
    EXPECT_EQ(e.what(), LoadMessageText(ErrorCodeToMessageId(code))); \
    classes.insert(typeid(e));                               \
  }
  // COM_ERROR_ROWS calls CHECK_ROW once per table row, and each call adds one to rows.
  COMM_ERROR_ROWS(CHECK_ROW)
#undef CHECK_ROW
  EXPECT_EQ(rows, 157);
  EXPECT_EQ(classes.size(), 157u);  // one class a row: no two rows share a leaf
  // With the nine groups, 166 classes stand below the root.
}

TEST(CommExcept, NonNegativeCodesAndLoadingNeverRaise) {
  // A code of zero or above is returned unchanged. The two-argument form with true returns even a
  // negative code without raising.
  EXPECT_EQ(RaiseForErrorCode(0), 0);
  EXPECT_EQ(RaiseForErrorCode(7), 7);
  EXPECT_EQ(RaiseForErrorCode(true, -2011), -2011);
  EXPECT_EQ(RaiseForErrorCode(true, -8), -8);
}

TEST(CommExcept, LeafCreatedDirectlyCarriesTheSameMessage) {
  // A leaf built from a code takes that code's table text. A leaf built from a string keeps the
  // string and stores code 0.
  const EAlreadyDialing e(kErrAlreadyDialing);
  EXPECT_EQ(e.ErrorCode(), -4005);
  EXPECT_STREQ(e.what(), "Dialer is already dialing");
  const EModemBusy fromText(std::string("custom"));
  EXPECT_EQ(fromText.ErrorCode(), 0);
  EXPECT_STREQ(fromText.what(), "custom");
}

// The expectations trace the mapping. -99 gives 11099 and -100 gives 11900, so 1–99 add 11000 and
// 100–199 add 11800. -2011 gives 11211, with the thousands digit moving to the hundreds. -13900
// stays 13900, but -13901 gives 13201.
TEST(CommExcept, MessageIdRule) {
  EXPECT_EQ(ErrorCodeToMessageId(-2011), 11211);
  EXPECT_EQ(ErrorCodeToMessageId(-100), 11900);
  EXPECT_EQ(ErrorCodeToMessageId(-199), 11999);
  EXPECT_EQ(ErrorCodeToMessageId(-13800), 13800);
  EXPECT_EQ(ErrorCodeToMessageId(-13900), 13900);
  EXPECT_EQ(ErrorCodeToMessageId(-13901), 13201);
  EXPECT_EQ(ErrorCodeToMessageId(-99), 11099);
}

}  // namespace
