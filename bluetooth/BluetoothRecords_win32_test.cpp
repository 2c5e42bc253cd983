// The structures handed to the Bluetooth stack, checked field by field with MinGW's layouts:
// Wine has no Bluetooth stack, so nothing else would notice a wrong field.
#include "bluetooth/BluetoothRecords_win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes BytesOf(const T& value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  return Bytes(p, p + sizeof value);
}

TEST(BluetoothRecords, TheDeviceSearchWalksEveryKnownDeviceOnEveryRadioWithoutAnInquiry) {
  BLUETOOTH_DEVICE_SEARCH_PARAMS params = CreateKnownDeviceSearch();
  EXPECT_EQ(sizeof params, 40u);
  EXPECT_EQ(params.dwSize, sizeof params);
  EXPECT_EQ(params.fReturnAuthenticated, TRUE);
  EXPECT_EQ(params.fReturnRemembered, TRUE);
  EXPECT_EQ(params.fReturnUnknown, TRUE);
  EXPECT_EQ(params.fReturnConnected, TRUE);
  EXPECT_EQ(params.fIssueInquiry, FALSE);
  EXPECT_EQ(params.cTimeoutMultiplier, 10);
  EXPECT_EQ(params.hRadio, nullptr);

  BLUETOOTH_DEVICE_INFO info = CreateDeviceInfo();
  EXPECT_EQ(info.dwSize, sizeof info);
  Bytes rest = BytesOf(info);
  rest.erase(rest.begin(), rest.begin() + sizeof info.dwSize);
  EXPECT_EQ(rest, Bytes(sizeof info - sizeof info.dwSize, 0)) << "everything after dwSize is zero";
}

TEST(BluetoothRecords, ADeviceRecordTellsWhetherWindowsPairedOrRemembersIt) {
  struct Case {
    BOOL authenticated, remembered, connected;
  } cases[] = {
      {FALSE, FALSE, FALSE}, {FALSE, FALSE, TRUE}, {FALSE, TRUE, FALSE}, {TRUE, FALSE, FALSE}, {TRUE, TRUE, TRUE}};
  for (const Case& c : cases) {
    BLUETOOTH_DEVICE_INFO info = CreateDeviceInfo();
    info.Address.ullLong = 0x00AABBCCDDEEull;
    info.fAuthenticated = c.authenticated;
    info.fRemembered = c.remembered;
    info.fConnected = c.connected;
    std::wcscpy(info.szName, L"SPH-DA0123 ナビ");
    KnownDevice device = KnownDeviceOf(info);
    EXPECT_EQ(device.name, "SPH-DA0123 ナビ");
    EXPECT_EQ(device.address, 0x00AABBCCDDEEull);
    EXPECT_EQ(device.authenticated, c.authenticated != FALSE);
    EXPECT_EQ(device.remembered, c.remembered != FALSE);
    EXPECT_EQ(device.connected, c.connected != FALSE);
    EXPECT_EQ(IsCarUnit(device), c.authenticated || c.remembered);
  }

  // A name that fills the whole field without a terminator is cut at the field's end.
  BLUETOOTH_DEVICE_INFO full = CreateDeviceInfo();
  std::wmemset(full.szName, L'A', BLUETOOTH_MAX_NAME_SIZE);
  full.fRemembered = TRUE;
  EXPECT_EQ(KnownDeviceOf(full).name, std::string(BLUETOOTH_MAX_NAME_SIZE, 'A'));
}

TEST(BluetoothRecords, TheBindAddressIsAnyRadioAndAnyChannelIn30Bytes) {
  SOCKADDR_BTH address = CreateAnyChannelAddress();
  // addressFamily 32, btAddr 0, serviceClassId zero, port BT_PORT_ANY; packed, little-endian.
  Bytes expected(30, 0x00);
  expected[0] = 0x20;
  for (std::size_t i = 26; i < 30; ++i) expected[i] = 0xFF;
  EXPECT_EQ(BytesOf(address), expected);
  EXPECT_EQ(address.addressFamily, AF_BTH);
  EXPECT_EQ(address.port, BT_PORT_ANY);
}

TEST(BluetoothRecords, TheServiceRecordNamesTheHostAndPointsAtTheListeningAddress) {
  SOCKADDR_BTH local = CreateAnyChannelAddress();
  local.btAddr = 0x0011AABBCCDDull;
  local.port = 5;
  ServiceRecord record;
  std::memset(static_cast<void*>(&record), 0xAB, sizeof record);  // nothing may be left over
  FillServiceRecord(record, local);

  const WSAQUERYSETW& q = record.query;
  EXPECT_EQ(q.dwSize, sizeof(WSAQUERYSETW));
  ASSERT_NE(q.lpszServiceInstanceName, nullptr);
  EXPECT_STREQ(q.lpszServiceInstanceName, L"Tavrel host win");
  ASSERT_NE(q.lpszComment, nullptr);
  EXPECT_STREQ(q.lpszComment, L"Tavrel socket server for windows");
  ASSERT_NE(q.lpServiceClassId, nullptr);
  EXPECT_EQ(q.lpServiceClassId->Data1, 0x06D12392u);
  EXPECT_EQ(q.lpServiceClassId->Data2, 0x19DA);
  EXPECT_EQ(q.lpServiceClassId->Data3, 0x11E1);
  EXPECT_EQ(Bytes(q.lpServiceClassId->Data4, q.lpServiceClassId->Data4 + 8),
            (Bytes{0xB3, 0x77, 0x00, 0x0C, 0x29, 0xC2, 0xB3, 0x5C}));
  EXPECT_EQ(q.dwNameSpace, 16u);
  EXPECT_EQ(q.dwNameSpace, static_cast<DWORD>(NS_BTH));
  // No version, provider, context, protocols, query string, flags or blob.
  EXPECT_EQ(q.lpVersion, nullptr);
  EXPECT_EQ(q.lpNSProviderId, nullptr);
  EXPECT_EQ(q.lpszContext, nullptr);
  EXPECT_EQ(q.dwNumberOfProtocols, 0u);
  EXPECT_EQ(q.lpafpProtocols, nullptr);
  EXPECT_EQ(q.lpszQueryString, nullptr);
  EXPECT_EQ(q.dwOutputFlags, 0u);
  EXPECT_EQ(q.lpBlob, nullptr);

  EXPECT_EQ(q.dwNumberOfCsAddrs, 1u);
  ASSERT_EQ(q.lpcsaBuffer, &record.address);
  const CSADDR_INFO& a = *q.lpcsaBuffer;
  ASSERT_EQ(a.LocalAddr.lpSockaddr, reinterpret_cast<const sockaddr*>(&record.local));
  EXPECT_EQ(a.LocalAddr.iSockaddrLength, 30);
  EXPECT_EQ(BytesOf(record.local), BytesOf(local));
  EXPECT_EQ(a.RemoteAddr.lpSockaddr, nullptr);
  EXPECT_EQ(a.RemoteAddr.iSockaddrLength, 0);
  EXPECT_EQ(a.iSocketType, 1);
  EXPECT_EQ(a.iProtocol, 3);
  EXPECT_EQ(a.iProtocol, BTHPROTO_RFCOMM);
}

}  // namespace
}  // namespace tavrel
