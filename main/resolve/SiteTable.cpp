#include "resolve/SiteTable.h"

#include "resolve/TextPrimitives.h"

namespace {

constexpr bool inAscendingOrder()
{
    for (std::size_t i = 1; i < site::Table.size(); ++i) {
        if (site::Table[i - 1].id >= site::Table[i].id)
            return false;
    }
    return true;
}

// The first match wins, so the table's order is the order of preference.
static_assert(inAscendingOrder(), "site::Table must be in ascending SiteId order");

} // namespace

SiteId GetSiteId(std::string_view address)
{
    for (const site::Entry& entry : site::Table) {
        if (text::contains(address, entry.matchText))
            return entry.id;
    }
    return site::Unsupported;
}
