#pragma once
// For tests: a "SML_WIN.INI" that spells its sections and keys in other
// cases than the programs write them (as a file edited by hand, or saved by
// another system's editor, does). Sections and keys fold by ASCII, so under
// any locale the controller reads sign 1 "Front", PORT 2, RS-232, CRC on and
// a wait of 1500 ms, and the editor sign ID 7 and a sign 128 x 8. Every one
// of these names holds an 'i' or an 'I', which the C library's case folding
// does not pair under tr_TR.UTF-8.
namespace settings::testing {

inline constexpr char kMixedCaseSettingsFile[] =
    "[Sign 1]\r\n"
    "Name=Front\r\n"
    "Ip=10.0.0.9\r\n"
    "TEL=5551234\r\n"
    "\r\n"
    "[sign 2]\r\n"
    "NAME=\r\n"
    "\r\n"
    "[COMMUNICATION]\r\n"
    "PORT=2\r\n"
    "SPEED=6\r\n"
    "is tcp=0\r\n"
    "TIME FORMAT=0\r\n"
    "CRC CHECK=1\r\n"
    "CRC WAIT MSEC=1500\r\n"
    "SIGN ID=7\r\n"
    "\r\n"
    "[SYSTEM]\r\n"
    "SIGN WIDTH=128\r\n"
    "SIGN HEIGHT=8\r\n";

}  // namespace settings::testing
