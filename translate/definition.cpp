/*
 * Regrows a full node vector by copy and swap.
 */
#include "translate/definition.h"

#include <algorithm>

#include "platform/platform.h"

void grow_statement_nodes(std::vector<statement_node>& nodes) {
    std::vector<statement_node> larger;
    larger.reserve(std::max<std::size_t>(64, 2 * nodes.capacity()));
    // Advised before assign first touches the pages, which settles their size.
    platform::advise_huge_pages(larger.data(), larger.capacity() * sizeof(statement_node));
    larger.assign(nodes.begin(), nodes.end());
    nodes.swap(larger);
}
