// The container: XML text whose root element is cmd, cut behind the first
// "</cmd>", with the document's raw application data behind it. Its one
// home: the document wrapper writes containers and the handle API splits
// them, so both take the root name and the marker from here.
#ifndef ZORVIK_ADAPTER_CONTAINER_FORMAT_H
#define ZORVIK_ADAPTER_CONTAINER_FORMAT_H

#include <string_view>

namespace zorvik {
namespace container {

// The root element every container's XML text has.
constexpr std::string_view kRootName = "cmd";
// Where the XML text ends: the root's end tag, the first one in the bytes.
constexpr std::string_view kEndMarker = "</cmd>";

static_assert(kEndMarker.size() == kRootName.size() + 3 && kEndMarker.substr(0, 2) == "</" &&
                  kEndMarker.substr(2, kRootName.size()) == kRootName && kEndMarker.back() == '>',
              "the marker is the root's end tag");

}  // namespace container
}  // namespace zorvik

#endif
