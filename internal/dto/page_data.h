#pragma once

namespace view {
class Map;
}

namespace dto {

// The values a page template reads, by key. A stored one is never changed.
using PageData = view::Map;

}  // namespace dto
