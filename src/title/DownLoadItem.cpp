/*
 * Makes a queue entry that takes over the given name.
 */
#include "title/DownLoadItem.h"

DownLoadItem DownLoadItem::file(std::string fileName) {
    DownLoadItem item;
    item.setFileName(std::move(fileName));
    return item;
}
