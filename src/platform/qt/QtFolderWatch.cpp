#include "platform/qt/QtFolderWatch.h"

#include <QDirIterator>
#include <QFileInfo>

#include <filesystem>

namespace vorsett {

namespace fs = std::filesystem;

QtFolderWatch::QtFolderWatch(std::vector<std::string> folders, std::chrono::milliseconds settle,
                             std::function<void()> changed)
    : folders_(std::move(folders)), changed_(std::move(changed)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settle);
    QObject::connect(&settle_, &QTimer::timeout, [this] { settled(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged,
                     [this](const QString& path) { directoryChanged(path); });
    existing_ = arm();
}

std::vector<std::string> QtFolderWatch::watchedFolders() const {
    std::vector<std::string> watched;
    for (const QString& path : watcher_.directories()) {
        watched.push_back(path.toStdString());
    }
    return watched;
}

void QtFolderWatch::directoryChanged(const QString& path) {
    if (!standIns_.contains(path.toStdString())) {
        entriesChanged_ = true;
    }
    // Every change starts the wait again: the notice comes once they stop.
    settle_.start();
}

void QtFolderWatch::settled() {
    std::set<std::string> existing = arm();
    const bool appeared = existing != existing_;
    existing_ = std::move(existing);
    if (entriesChanged_ || appeared) {
        entriesChanged_ = false;
        changed_();
    }
}

std::set<std::string> QtFolderWatch::arm() {
    QStringList wanted;
    std::set<std::string> existing;
    std::set<std::string> standIns;
    for (const std::string& folder : folders_) {
        const QString path = QString::fromStdString(folder);
        if (QFileInfo(path).isDir()) {
            existing.insert(folder);
            wanted.append(path);
            QDirIterator below(path, QDir::Dirs | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
            while (below.hasNext()) {
                wanted.append(below.next());
            }
            continue;
        }
        // The nearest ancestor that exists tells when the folder is made.
        for (fs::path ancestor = fs::path(folder).parent_path(); !ancestor.empty();
             ancestor = ancestor.parent_path()) {
            if (QFileInfo(QString::fromStdString(ancestor.string())).isDir()) {
                standIns.insert(ancestor.string());
                break;
            }
            if (ancestor == ancestor.root_path()) {
                break;
            }
        }
    }
    // An ancestor that is itself watched for its entries is no stand-in.
    for (const QString& path : wanted) {
        standIns.erase(path.toStdString());
    }
    for (const std::string& standIn : standIns) {
        wanted.append(QString::fromStdString(standIn));
    }
    wanted.removeDuplicates();
    const QStringList watched = watcher_.directories();
    QStringList stale;
    for (const QString& path : watched) {
        if (!wanted.contains(path)) {
            stale.append(path);
        }
    }
    if (!stale.isEmpty()) {
        watcher_.removePaths(stale);
    }
    QStringList added;
    for (const QString& path : wanted) {
        if (!watched.contains(path)) {
            added.append(path);
        }
    }
    if (!added.isEmpty()) {
        watcher_.addPaths(added);
    }
    standIns_ = std::move(standIns);
    return existing;
}

}  // namespace vorsett
