#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Image.h"

namespace vorsett {

// Window properties are written by any client (and by the window manager),
// so every rule that turns a property's reply into a value lives here, as a
// pure function of the reply's bytes: the connection only fetches them. None
// of these needs the X server, which is what lets the rules be tested and
// fuzzed on their own.

// A property as the server answered a read of it.
struct X11PropertyReply {
    // The property's type atom; 0 (None) when the window has no such property.
    std::uint32_t type = 0;
    // Bits per item: 8, 16 or 32.
    std::uint8_t format = 0;
    // The items as they came, in the machine's byte order.
    std::string_view value;
};

// The items of a property in format 32 (cardinals, atoms, window ids);
// nothing when it is absent or in another format. Trailing bytes that do not
// make a whole item are ignored.
std::optional<std::vector<std::uint32_t>> decodeCardinalProperty(const X11PropertyReply& reply);

// The bytes of a property in format 8; nothing when it is absent or in
// another format.
std::optional<std::string> decodeByteProperty(const X11PropertyReply& reply);

// What a client's text property holds, by the type it was stored with.
enum class X11TextEncoding {
    utf8,    // UTF8_STRING, and "_NET_WM_NAME" whatever its type
    latin1,  // STRING
    // COMPOUND_TEXT, and anything else: without escape sequences that is
    // Latin-1, so it is the reading that fits the most clients.
    compoundText,
};

// A title as valid UTF-8 of at most `byteLimit` bytes. `bytes` is at most
// what a read of `byteLimit` bytes returned: when it fills the limit, a UTF-8
// sequence the read cut short at its end is dropped rather than shown as a
// replacement character. Ill-formed UTF-8 becomes U+FFFD; Latin-1 and
// compound text are converted, and stop before a character that would not
// fit whole.
std::string decodeTitle(std::string_view bytes, X11TextEncoding encoding, std::size_t byteLimit);

// A window's title from its "_NET_WM_NAME" and its legacy "WM_NAME" (a
// reply of type 0 where the window has no such property): the EWMH name,
// UTF-8 whatever type a client gave it, else the legacy name by its type
// (`utf8StringType` is the UTF8_STRING atom; STRING is Latin-1, anything else
// compound text). A name that reads as empty counts as absent, as it does for
// the window manager that shows the title: a client that clears one name
// keeps the other. Empty when the window has names and all are empty;
// nothing when it has none.
std::optional<std::string> decodeWindowTitle(const X11PropertyReply& name,
                                             const X11PropertyReply& legacyName,
                                             std::uint32_t utf8StringType, std::size_t byteLimit);

// Another program's bytes as valid UTF-8: each ill-formed sequence becomes
// U+FFFD. The replacement is longer than most broken sequences, so the text
// stops before a character that would take it past `byteLimit`.
std::string validUTF8(std::string_view bytes, std::size_t byteLimit = std::string::npos);

// Drops a UTF-8 sequence that a read cut short at the end of `text`.
void dropCutUTF8Sequence(std::string_view& text);

// The instance and class names of "WM_CLASS" (two NUL-terminated strings),
// each valid UTF-8. A missing class part is empty.
std::pair<std::string, std::string> decodeWindowClass(std::string_view bytes);

// Whether the user may minimise a window: by the window manager's list of
// the actions it allows on it ("_NET_WM_ALLOWED_ACTIONS", holding
// `minimizeAction` or not) where the window has one; otherwise by the
// functions of the client's "_MOTIF_WM_HINTS" where they name any; otherwise
// yes, since nobody said no.
bool allowsMinimize(const std::optional<std::vector<std::uint32_t>>& allowedActions,
                    std::uint32_t minimizeAction,
                    const std::optional<std::vector<std::uint32_t>>& motifHints);

// The decorations the window manager adds around a client ("_NET_FRAME_EXTENTS").
struct X11FrameExtents {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// Extents larger than this are no decoration: X coordinates are 16-bit.
inline constexpr std::uint32_t largestFrameExtent = 32767;

// The extents of a "_NET_FRAME_EXTENTS" value; none (all zero) unless it
// holds exactly four values within `largestFrameExtent`.
X11FrameExtents decodeFrameExtents(const std::optional<std::vector<std::uint32_t>>& values);

// The largest side of a window icon this program accepts; bigger entries are
// skipped.
inline constexpr std::uint32_t largestWindowIconSide = 1024;

// Of the images in a "_NET_WM_ICON" value (each its width, its height, then
// its pixels in non-premultiplied ARGB, rows top to bottom), the one whose
// larger side is nearest `wantedPixels` (the larger one of two equally near),
// as a premultiplied `Image`. Nothing when there is none; an entry that
// breaks off or claims more pixels than the value holds ends the list there.
std::shared_ptr<const Image> nearestWindowIcon(const std::vector<std::uint32_t>& values,
                                               int wantedPixels);

// The string settings in an "_XSETTINGS_SETTINGS" value (the settings daemon's, in the
// byte order its first byte declares); integers and colours are passed over. A value
// that breaks off ends the reading there, keeping what was read before.
std::map<std::string, std::string> decodeXSettingsStrings(std::string_view data);

}  // namespace vorsett
