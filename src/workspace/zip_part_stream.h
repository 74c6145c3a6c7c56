#pragma once

// Reads one part of a zip package a piece at a time, each piece holding whole items (the
// rows of a worksheet, the strings of a shared-string table), so that a big part is
// never held whole. For the spreadsheet readers only.

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace NumberSources {

class ZipPartStream {
public:
    ZipPartStream();
    ~ZipPartStream();
    ZipPartStream(const ZipPartStream &) = delete;
    ZipPartStream &operator=(const ZipPartStream &) = delete;

    // Finds the part `name` in the package at `path`. False when it cannot be streamed
    // (not found, an unusual zip): the caller then reads the part whole.
    bool open(const QString &path, const std::string &name);
    qint64 compressedSize() const;

    // Hands `piece` the part's text from the first <item> element (namespace prefix
    // allowed) to the end of the last one, in pieces that each begin where an item
    // begins and end where one ends; `consumed` says how many bytes of the stored part
    // are read by then. False when the stored data is damaged.
    bool run(std::string_view item, const std::function<void(std::string_view piece, qint64 consumed)> &piece);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace NumberSources
