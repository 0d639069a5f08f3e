// The way to the settings file, walked one name at a time from a folder held open, so that every
// symbolic link on it is judged before it is followed: the file's own, a folder's on the way,
// one inside a link's target. A link is followed only where it belongs to the user running the
// program, to root, or to the owner of the folder holding it: the rule the kernel keeps for
// sticky folders everyone writes, here in every folder. In a folder others may write, a link
// someone else put in the way would otherwise have the program write its settings wherever the
// link points, as root into any file; only root can make a link that is root's, and a folder's
// owner could replace the file itself.
#pragma once

#include <QByteArray>

#include <optional>

#include "platform/descriptor.h"

// Where a settings file's path leads: the folder that holds the file, held open (O_PATH), and
// the file's name in it. Opening the file, and making and renaming its new file, relative to
// that folder looks no name of the way up again.
struct TSettingsPlace {
    TDescriptor folder;
    QByteArray name;  // one name, no '/'; the file may not exist yet
};

// Links followed on the way in all, as the kernel follows at most (MAXSYMLINKS).
constexpr int kMaxLinksOnTheWay = 40;

// The place the path leads to: nothing where a link on the way is refused by the rule above,
// more than kMaxLinksOnTheWay links are met, a folder on the way is missing or no folder, or
// the path ends in a folder. ".." and a relative link's target are taken from the folder held,
// as the kernel takes them.
std::optional<TSettingsPlace> FindSettingsPlace(const QByteArray& path);
