// The folder walk: each folder listed on a worker thread as soon as its parent's listing names
// it, and the files read off depth first in byte order while the listing goes on, without
// recursion or a depth limit. Each entry's type is
// taken from the listing itself (no link is followed), hidden names and the dependency and
// cache folders are skipped, and the relative "/" path of every file is built while walking.
// walk_folder_files gathers the whole tree before the result is sorted and cut, so the names
// kept never depend on the order the folders were visited in.
#include "workspace-index/walk.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "files/files.hpp"
#include "walk_internal.hpp"
#include "workspace-index/par_map.hpp"

namespace workspace_index {

namespace {

constexpr std::array<std::string_view, 4> skipped_folders{"node_modules", "__pycache__", "target",
                                                          "vendor"};

// A name as the path layer gives it: its own bytes on POSIX, so that a name that is not UTF-8
// still opens its file (only printing it turns it into text); UTF-8 on Windows.
std::string component_text(const std::filesystem::path& component) { return files::path_text(component); }

}  // namespace

std::vector<std::string> path_components_text(const std::filesystem::path& relative) {
  std::vector<std::string> parts;
  for (const std::filesystem::path& component : relative) {
    parts.push_back(component_text(component));
  }
  return parts;
}

namespace {

struct Folder {
  std::filesystem::path path;
  std::string relative;  // "" for the root, else "a/b" with "/" between components
};

// What one folder's listing gives: the relative paths of its files, the folders to enter, and
// both in the byte order of the paths below the folder (`order`: a file or a folder by index).
struct Listing {
  struct Place {
    bool folder;
    std::size_t index;
  };
  std::vector<std::string> files;
  std::vector<Folder> folders;
  std::vector<Place> order;
};

// Orders a folder's entries as their paths sort. Below one folder a file's path compares with
// every path inside a sibling folder as its name compares with the folder's name followed by
// "/" (a name holds no "/", and a file and a folder never share a name), so the entries sorted
// by those keys, each folder followed by its own contents in order, give the paths in byte
// order.
void order_entries(Listing& listing, std::size_t prefix) {
  std::vector<std::pair<std::string, Listing::Place>> keys;
  keys.reserve(listing.files.size() + listing.folders.size());
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    keys.push_back({listing.files[i].substr(prefix), {false, i}});
  }
  for (std::size_t i = 0; i < listing.folders.size(); ++i) {
    keys.push_back({listing.folders[i].relative.substr(prefix) + "/", {true, i}});
  }
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  listing.order.reserve(keys.size());
  for (const auto& key : keys) listing.order.push_back(key.second);
}

Listing list_folder(const Folder& folder) {
  Listing listing;
  auto entries = files::list_folder(folder.path);
  if (!entries) return listing;  // missing, not a folder or not readable: left out
  for (files::FolderEntry& entry : *entries) {
    std::string name = component_text(entry.name);
    if (name.empty() || name[0] == '.') continue;
    if (entry.kind == files::EntryKind::Link) continue;
    std::string relative = folder.relative.empty() ? name : folder.relative + "/" + name;
    if (entry.kind == files::EntryKind::Folder) {
      if (std::find(skipped_folders.begin(), skipped_folders.end(), name) != skipped_folders.end()) continue;
      listing.folders.push_back({folder.path / entry.name, std::move(relative)});
      continue;
    }
    listing.files.push_back(std::move(relative));
  }
  order_entries(listing, folder.relative.empty() ? 0 : folder.relative.size() + 1);
  return listing;
}

}  // namespace

namespace {

// A folder of the tree being walked, and once listed its listing and the nodes of its folders.
struct Node {
  Folder folder;
  Listing listing;
  std::vector<Node*> children;  // one per listing.folders, in that order
  bool listed = false;          // guarded by the walk's mutex until the walk ends
};

// Lists the folders of a tree on worker threads, each folder as soon as its parent's listing
// has named it. The folders waiting are taken last named first, a folder's first entry on top,
// so the listing runs ahead of a depth-first reading of the tree in order, which waits only
// for the folder it reaches.
class TreeLister {
 public:
  // The root is listed by the first caller of wait_for; the threads start as the folders
  // waiting to be listed outnumber the idle ones, so that a small tree starts few or none.
  explicit TreeLister(const std::filesystem::path& root)
      : max_threads_(par_map_thread_count(std::thread::hardware_concurrency())) {
    root_ = &nodes_.emplace_back();
    root_->folder = {root, std::string()};
    waiting_.push_back(root_);
    threads_.reserve(max_threads_);
  }
  TreeLister(const TreeLister&) = delete;
  TreeLister& operator=(const TreeLister&) = delete;
  ~TreeLister() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      threads = std::move(threads_);
    }
    work_.notify_all();
    for (auto& thread : threads) thread.join();
  }

  Node& root() { return *root_; }

  // Waits until `node` is listed (listing it here when no worker has taken it yet, or when no
  // worker could be started).
  void wait_for(Node& node) {
    std::unique_lock lock(mutex_);
    while (!node.listed) {
      auto waiting = std::find(waiting_.begin(), waiting_.end(), &node);
      if (waiting != waiting_.end()) {
        waiting_.erase(waiting);
        lock.unlock();
        list(node);
        lock.lock();
        continue;
      }
      done_.wait(lock);
    }
  }

 private:
  void list_waiting() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      work_.wait(lock, [this] { return stopped_ || !waiting_.empty(); });
      --idle_;
      if (stopped_) return;
      Node* node = waiting_.back();
      waiting_.pop_back();
      lock.unlock();
      list(*node);
      lock.lock();
    }
  }

  // Lists `node` (taken off the waiting list by the caller) and queues its folders.
  void list(Node& node) {
    Listing listing = list_folder(node.folder);
    {
      std::lock_guard lock(mutex_);
      node.listing = std::move(listing);
      node.children.reserve(node.listing.folders.size());
      for (Folder& folder : node.listing.folders) {
        Node& child = nodes_.emplace_back();
        child.folder = std::move(folder);
        node.children.push_back(&child);
      }
      for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) waiting_.push_back(*it);
      node.listed = true;
      // Started under the lock, and never once the walk is over, so that every thread is
      // among those the destructor joins.
      while (!stopped_ && waiting_.size() > idle_ + starting_ && threads_.size() < max_threads_) {
        try {
          threads_.emplace_back([this] {
            {
              std::lock_guard started(mutex_);
              --starting_;
            }
            list_waiting();
          });
          ++starting_;
        } catch (const std::system_error&) {
          break;
        }
      }
    }
    done_.notify_all();
    work_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable work_;  // a folder waits to be listed, or the walk is over
  std::condition_variable done_;  // a folder has been listed
  std::deque<Node> nodes_;        // every node, where it stays; guarded by mutex_
  std::vector<Node*> waiting_;    // folders to list, the next at the back; guarded by mutex_
  Node* root_ = nullptr;
  bool stopped_ = false;
  const std::size_t max_threads_;
  std::size_t idle_ = 0;      // threads waiting for a folder; guarded by mutex_
  std::size_t starting_ = 0;  // threads started that have not yet begun to wait; guarded by mutex_
  std::vector<std::thread> threads_;  // guarded by mutex_
};

// Hands the paths of the tree's files to `take` in pieces, depth first in the order of each
// folder's entries, at most `limit` of them.
void walk_in_order(const std::filesystem::path& root, std::size_t limit, const NamePieces& take) {
  constexpr std::size_t piece_size = 1024;
  if (limit == 0) return;
  TreeLister lister(root);
  std::vector<std::string> piece;
  std::size_t count = 0;
  struct Visit {
    Node* node;
    std::size_t place;
  };
  lister.wait_for(lister.root());
  std::vector<Visit> stack{{&lister.root(), 0}};
  while (!stack.empty() && count < limit) {
    Visit& at = stack.back();
    Listing& listing = at.node->listing;
    if (at.place == listing.order.size()) {
      stack.pop_back();
      continue;
    }
    const Listing::Place place = listing.order[at.place++];
    if (!place.folder) {
      piece.push_back(std::move(listing.files[place.index]));
      ++count;
      if (piece.size() == piece_size) take(std::exchange(piece, {}));
      continue;
    }
    Node* child = at.node->children[place.index];
    lister.wait_for(*child);
    stack.push_back({child, 0});
  }
  if (!piece.empty()) take(std::move(piece));
}

}  // namespace

void walk_folder_files_in_pieces(const std::filesystem::path& root, std::size_t limit, const NamePieces& take) {
  walk_in_order(root, limit, take);
}

std::vector<std::string> walk_folder_files(const std::filesystem::path& root, std::size_t limit) {
  // The whole tree is gathered before the cut, so the names kept never depend on the order.
  std::vector<std::string> files;
  walk_in_order(root, SIZE_MAX, [&files](std::vector<std::string>&& piece) {
    files.insert(files.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
  });
  // Windows names with an unpaired surrogate may turn into the same text in two folders;
  // only then is the gathered order not yet the byte order.
  if (!std::is_sorted(files.begin(), files.end())) std::sort(files.begin(), files.end());
  if (files.size() > limit) files.resize(limit);
  return files;
}

}  // namespace workspace_index
