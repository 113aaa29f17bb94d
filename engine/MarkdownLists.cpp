// List items: their markers, and where a list of Markdown begins or goes on.
#include "engine/MarkdownWriter.h"

#include <algorithm>

namespace engine::markdown {

void Writer::State::StartItem()
{
    const bool loose = lists.empty();
    if (loose) {
        lists.push_back(ListState());
        itemsInList.push_back(0);
    }
    ListState& list = lists.back();
    Container item;
    // The item's delimiter: not that of a list ended just before (the
    // two would make one list) when it begins a list, nor the bullet of
    // the item whose marker begins the same line ("- - -" would be a
    // rule).
    const bool inItem = !containers.empty() && !containers.back().quote;
    // An item inside an item of the same list (or inside a quote in
    // one) begins a list of its own there.
    const bool insideSibling = std::any_of(containers.begin(), containers.end(), [this](const Container& c) {
        return !c.quote && c.lists == lists.size();
    });
    item.firstInList = itemsInList.back()++ == 0 || insideSibling;
    const bool afterList =
        item.firstInList && listEndLine == lines.size() && listEndDepth == containers.size();
    // The item before it in the same Markdown list, if any: Markdown
    // numbers the items of a list one by one from the first, so an item
    // whose number is not the next begins a list of its own.
    const std::size_t depth = containers.size();
    const Sibling* before = !item.firstInList && depth < siblings.size() && siblings[depth].lists == lists.size()
                                ? &siblings[depth]
                                : nullptr;
    const long number = list.next++;
    char delimiter = before ? before->delimiter : list.delimiter;
    // A list beginning right after an item of another list at its depth
    // (a list inside a list) is not that list either.
    const char afterItem = item.firstInList && depth < siblings.size() && siblings[depth].line == lines.size()
                               ? siblings[depth].delimiter
                               : 0;
    const char ended = afterList ? lastDelimiter : 0;
    if (list.ordered) {
        if (before && number != before->next) {
            delimiter = delimiter == '.' ? ')' : '.';
            item.firstInList = true;
        } else if (delimiter == afterItem || (delimiter == ended && afterItem == 0)) {
            delimiter = delimiter == '.' ? ')' : '.';
        }
    } else {
        const char outer = inItem && containers.back().markerPending ? containers.back().marker[0] : 0;
        if (delimiter == outer || delimiter == ended || delimiter == afterItem) {
            for (const char bullet : {'-', '*', '+'}) {
                delimiter = bullet;
                if (bullet != outer && bullet != afterItem && bullet != ended)
                    break;
            }
            item.firstInList = true;
        }
    }
    item.marker = list.ordered ? std::to_string(number) + delimiter + " " : std::string(1, delimiter) + " ";
    item.number = number;
    item.delimiter = delimiter;
    item.indent = item.marker.size();
    item.markerPending = true;
    item.lists = lists.size();
    item.ownList = loose;
    item.interrupts = inItem && (!list.ordered || (item.marker.rfind("1", 0) == 0 && item.marker.size() == 3));
    containers.push_back(item);
    if (!item.firstInList)
        needBlank = false;
    else
        needBlank = true;
}

void Writer::State::EndItem()
{
    if (containers.empty() || containers.back().quote)
        return;
    // An empty item of a bullet list is left out (readable text shows
    // nothing of it), but where it comes before any text of the item
    // it is in (readable text then shows neither marker); one of an
    // ordered list keeps the numbers of those after it.
    bool inPendingItem = false;
    for (std::size_t i = containers.size() - 1; i-- > 0;) {
        if (!containers[i].quote) {
            inPendingItem = !containers[i].shown;
            break;
        }
    }
    const bool dropped =
        containers.back().markerPending && !lists.empty() && !lists.back().ordered && !inPendingItem;
    if (dropped) {
        --itemsInList.back();
    } else if (containers.back().markerPending) {
        const bool first = containers.back().firstInList;
        if (!first)
            needBlank = false;
        WriteBlock({std::string()});
    }
    const Container item = containers.back();
    containers.pop_back();
    if (siblings.size() <= containers.size())
        siblings.resize(containers.size() + 1);
    siblings[containers.size()] = {item.lists, item.number + 1, item.delimiter, lines.size()};
    needBlank = true; // but the next item of the list follows at once (StartItem)
    if (item.ownList) {
        lists.resize(item.lists - 1);
        itemsInList.resize(item.lists - 1);
    }
}

} // namespace engine::markdown
