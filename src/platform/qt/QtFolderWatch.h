#pragma once

#include <QFileSystemWatcher>
#include <QTimer>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vorsett {

// Watches folders for entries added, removed or changed in them or in their
// subfolders at any depth, and says so once the changes have settled: a
// package installing dozens of files is one notice. A folder that does not
// exist yet is watched for through the nearest ancestor that does, so that
// its creation is noticed (and then its entries); changes in that ancestor
// alone are not a notice. Main thread, on Qt's event loop.
class QtFolderWatch {
  public:
    QtFolderWatch(std::vector<std::string> folders, std::chrono::milliseconds settle,
                  std::function<void()> changed);
    QtFolderWatch(const QtFolderWatch&) = delete;
    QtFolderWatch& operator=(const QtFolderWatch&) = delete;

    // The folders watched now (the existing ones and their subfolders, and
    // the ancestors standing in for missing ones), in order; for tests.
    std::vector<std::string> watchedFolders() const;

  private:
    void directoryChanged(const QString& path);
    void settled();
    // Watches what exists of the folders now; answers the folders that exist.
    std::set<std::string> arm();

    std::vector<std::string> folders_;
    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    std::set<std::string> existing_;  // of `folders_`
    std::set<std::string> standIns_;  // ancestors watched for missing folders
    bool entriesChanged_ = false;     // since the last notice
};

}  // namespace vorsett
