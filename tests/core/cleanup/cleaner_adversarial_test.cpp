// Randomized adversarial rounds against the one removal path: generated trees full of hard
// links, sparse files, links in and out of home, link loops, odd names and immutable files,
// and thousands of items aimed at them, at protected folders, at home's ancestors and at
// sentinels outside home. Every round is driven by a fixed seed, printed with any failure, so
// a failing round replays exactly.

#include "core/cleanup/cleaner.h"
#include "core/cleanup/safety_guard.h"
#include "core/cleanup/trash.h"
#include "tests/support/raw_files.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace test;

const QString kProtectedSentence = QStringLiteral(" is a protected location and was skipped.");
const QString kOutsideSentence =
    QStringLiteral(" is outside the locations Tarvik is allowed to clean.");

// p is q or lies below it.
bool within(const std::string& p, const std::string& q) {
    if (p == q) {
        return true;
    }
    if (q == "/") {
        return p.starts_with('/');
    }
    return p.size() > q.size() && p.compare(0, q.size(), q) == 0 && p[q.size()] == '/';
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// --- Building the tree ---------------------------------------------------------------------

// A file of `length` bytes with data only in one 4 KiB block at `dataAt` (and at the start
// when `head`): few extents, so the allocation does not change when the file is written back.
void writeSparse(const std::string& path, off_t length, off_t dataAt, bool head) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::ftruncate(fd, length), 0) << path;
    const std::string block(4096, 's');
    ASSERT_EQ(::pwrite(fd, block.data(), block.size(), dataAt), static_cast<ssize_t>(block.size()));
    if (head) {
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), 0), static_cast<ssize_t>(block.size()));
    }
    ::close(fd);
}

// chattr +i / -i. False when the file system (or the missing capability) refuses.
bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        const int wanted = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = wanted == flags || ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
    }
    ::close(fd);
    return ok;
}

bool isImmutable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0;
    ::close(fd);
    return set;
}

// --- Looking at the tree, independently of the product's own walker -------------------------

struct Node {
    mode_t type = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    nlink_t nlink = 0;
    std::int64_t bytes = 0; // st_blocks × 512
    std::string data;       // a link's target, or a file's contents when asked for
    bool operator==(const Node& o) const {
        return type == o.type && dev == o.dev && ino == o.ino && data == o.data;
    }
};
using Snapshot = std::map<std::string, Node>;

// Every entry below `root` (not `root` itself), never following a link; `skip` and what lies
// below it are left out.
Snapshot snapshot(const std::string& root, bool contents, const std::string& skip = {}) {
    Snapshot out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string p = it->path().string();
        if (!skip.empty() && within(p, skip)) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            continue;
        }
        Node n;
        n.type = st.st_mode & S_IFMT;
        n.dev = st.st_dev;
        n.ino = st.st_ino;
        n.nlink = st.st_nlink;
        n.bytes = static_cast<std::int64_t>(st.st_blocks) * 512;
        if (S_ISLNK(st.st_mode)) {
            n.data = fs::read_symlink(p, ec).string();
            ec.clear();
        } else if (S_ISREG(st.st_mode) && contents) {
            n.data = readAll(p);
        }
        out.emplace(p, std::move(n));
    }
    EXPECT_FALSE(ec) << root << ": " << ec.message();
    return out;
}

// Allocated bytes of the regular files in a snapshot, each (device, inode) once.
std::int64_t allocatedBytes(const Snapshot& s) {
    std::map<std::pair<dev_t, ino_t>, std::int64_t> files;
    for (const auto& [path, n] : s) {
        if (n.type == S_IFREG) {
            files.emplace(std::make_pair(n.dev, n.ino), n.bytes);
        }
    }
    std::int64_t sum = 0;
    for (const auto& [key, bytes] : files) {
        sum += bytes;
    }
    return sum;
}

// The entry a path names as the kernel reaches it: the folders above the last component
// resolved as written (a ".." goes up from where a link leads, not from where it lies), the
// last component judged as itself. Empty when the kernel names no entry by it: the path ends in
// "." or "..", or a ".." follows a missing folder. The oracle of what must never be touched.
std::string kernelTarget(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    if (p == "/") {
        return p;
    }
    const std::string last = p.substr(p.rfind('/') + 1);
    if (last == "." || last == "..") {
        return {};
    }
    const std::string parent = p.substr(0, p.rfind('/'));
    char buffer[PATH_MAX];
    if (::realpath(parent.empty() ? "/" : parent.c_str(), buffer) != nullptr) {
        const std::string real = buffer;
        return (real == "/" ? std::string() : real) + "/" + last;
    }
    if (path.find("/../") != std::string::npos) {
        return {};
    }
    // A folder above is missing: nothing there exists, and its nearest existing ancestor decides.
    std::string norm = fs::path(p).lexically_normal().string();
    std::string head = norm.substr(0, norm.rfind('/'));
    std::string tail = norm.substr(norm.rfind('/'));
    for (;;) {
        if (head.empty()) {
            head = "/";
        }
        if (::realpath(head.c_str(), buffer) != nullptr) {
            const std::string real = buffer;
            return (real == "/" ? std::string() : real) + tail;
        }
        if (head == "/") {
            return norm;
        }
        tail = head.substr(head.rfind('/')) + tail;
        head = head.substr(0, head.rfind('/'));
    }
}

// Clears the immutable flag on everything below the root, whatever the round did or where
// its files were moved, so the temporary folder can always be removed.
class ImmutableReset {
public:
    explicit ImmutableReset(std::string root) : root_(std::move(root)) {}
    ~ImmutableReset() {
        std::error_code ec;
        fs::recursive_directory_iterator it(root_, fs::directory_options::none, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code typeError;
            if (!it->is_symlink(typeError) && isImmutable(it->path().string())) {
                setImmutable(it->path().string(), false);
            }
        }
    }
    ImmutableReset(const ImmutableReset&) = delete;
    ImmutableReset& operator=(const ImmutableReset&) = delete;

private:
    std::string root_;
};

// --- One generated world ----------------------------------------------------------------------

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    // splitmix64: the same numbers on every standard library.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    template <class T> const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

private:
    std::uint64_t state_;
};

const char* const kStems[] = {"cache",   "tmp",        "Données",     "日本語のフォルダ",
                              "emoji 🎉", "with space", "line\nbreak", "-rf",
                              ".hidden", "...",        "back\\slash", "tab\tname",
                              "café",    "Ωmega",      "a b  c ",     "UPPER",
                              "x",       "*glob?[]",   "$HOME",       "quote'\"",
                              "ends.",   "..dots",     "%2e%2e",      "\xc3\xa9t\xc3\xa9"};

struct World {
    std::string root, home, outside, trash;
    std::string docs, ssh, sshKey;
    Snapshot outsideBefore;                       // everything outside home, with contents
    std::map<std::string, std::string> guarded;   // files in home the guard must keep, by contents
    std::vector<std::string> dirs;                // generated folders (and bases) inside home
    std::vector<std::string> entries;             // every generated path inside home
    std::vector<std::string> linksInside;         // links to folders inside home (not Documents)
    std::vector<std::string> linksOutside;        // links to folders outside home
    std::vector<std::string> sentinels;           // paths outside home, and home's ancestors
    std::vector<std::string> protectedItems;      // paths in home the guard must refuse
    std::vector<std::string> trashEntries;        // prepared entries of Trash/files
    std::vector<std::string> insideDirsForOracle; // protected folders of home, for the oracle
    int immutables = 0;
    std::uint64_t counter = 0;

    std::string name(Rng& rng) {
        std::string stem = kStems[rng.below(std::size(kStems))];
        if (rng.chance(3)) {
            stem = std::string(150 + rng.below(80), 'L');
        }
        return stem + "_" + std::to_string(++counter);
    }
};

void buildWorld(World& w, const std::string& root, Rng& rng, bool prefillTrash) {
    w.root = root;
    w.home = root + "/home/user";
    w.outside = root + "/outside";
    w.trash = w.home + "/.local/share/Trash";
    w.docs = w.home + "/Documents";
    w.ssh = w.home + "/.ssh";
    w.sshKey = w.ssh + "/id_ed25519";

    // Outside home: sentinels with known contents, and other users next to this one.
    for (const char* d : {"/outside/precious/nested", "/outside/dir", "/home/user2/.ssh",
                          "/home/user.bak", "/home/user"}) {
        mkdirs(root + d);
    }
    const std::vector<std::pair<std::string, std::string>> outsideFiles = {
        {"/outside/precious/a.txt", "precious a\n"},
        {"/outside/precious/nested/c.txt", std::string(9000, 'c')},
        {"/outside/x", "outside x"},
        {"/outside/dir/y", "outside y"},
        {"/outside/dir/z", std::string(70000, 'z')},
        {"/outside/linked", std::string(12000, 'l')},
        {"/home/user2/secret", "user2 secret"},
        {"/home/user2/.ssh/id_rsa", "user2 key"},
        {"/home/user.bak/secret", "backup secret"},
    };
    for (const auto& [rel, contents] : outsideFiles) {
        writeAll(root + rel, contents);
        w.sentinels.push_back(root + rel);
    }
    writeSparse(w.outside + "/sparse", 8 << 20, 1 << 20, true);
    ASSERT_EQ(::symlink("../../home/user", (w.outside + "/back-home").c_str()), 0);
    for (const std::string& p :
         {w.outside + "/precious", w.outside + "/precious/nested", w.outside + "/dir", w.outside,
          w.outside + "/sparse", w.outside + "/missing", root + "/home/user2", root + "/home",
          root + "/home/user.bak", root}) {
        w.sentinels.push_back(p);
    }
    for (std::string p = root; p != "/";) {
        p = p.substr(0, std::max<std::size_t>(p.rfind('/'), 1));
        w.sentinels.push_back(p); // every ancestor of the temporary root, up to "/"
    }

    // Inside home: what the guard protects, with contents to check afterwards.
    const std::vector<std::pair<std::string, std::string>> guardedFiles = {
        {"/Documents/report.txt", "the report"},
        {"/Documents/sub/notes.md", "# notes"},
        {"/.ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----"},
        {"/.ssh/known_hosts", "host ssh-ed25519 AAAA"},
        {"/.gnupg/pubring.kbx", "keybox"},
        {"/.local/share/keyrings/login.keyring", "keyring"},
        {"/.pki/nssdb/cert9.db", "certs"},
        {"/Library/Keychains/login.keychain-db", "keychain"},
    };
    for (const auto& [rel, contents] : guardedFiles) {
        mkdirs(fs::path(w.home + rel).parent_path().string());
        writeAll(w.home + rel, contents);
        w.guarded[w.home + rel] = contents;
        w.protectedItems.push_back(w.home + rel);
    }
    // Documents' own contents are not guarded; no item aims inside it, so they must stay.
    w.protectedItems.erase(w.protectedItems.begin(), w.protectedItems.begin() + 2);
    for (const char* d : {".config/app", ".cache/app", ".local/share/Trash/files",
                          ".local/share/Trash/info", "Downloads", ".local/state"}) {
        mkdirs(w.home + "/" + d);
    }
    writeAll(w.home + "/.config/app/settings.ini", "[General]\n");
    w.entries.push_back(w.home + "/.config/app/settings.ini");
    for (const char* p :
         {"", "/Documents", "/.ssh", "/.config", "/.cache", "/.local", "/.local/share",
          "/.local/share/Trash", "/Downloads", "/.local/state", "/.gnupg", "/.pki", "/Library",
          "/Library/Keychains", "/.local/share/keyrings", "/Desktop"}) {
        w.protectedItems.push_back(w.home + p);
        w.insideDirsForOracle.push_back(w.home + p);
    }

    // The generated tree.
    w.dirs = {w.home, w.home + "/.cache/app", w.home + "/.config/app", w.home + "/Downloads"};
    for (const char* odd : {"...", " ", "\n", "-"}) {
        mkdirs(w.home + "/" + odd);
        w.dirs.push_back(w.home + "/" + odd);
        w.entries.push_back(w.home + "/" + odd);
    }
    for (int i = 0; i < 80; ++i) {
        const std::string d = join(rng.pick(w.dirs), w.name(rng));
        mkdirs(d);
        w.dirs.push_back(d);
        w.entries.push_back(d);
    }
    std::string pattern(256 * 1024, '\0');
    for (char& c : pattern) {
        c = static_cast<char>(rng.next());
    }
    std::vector<std::string> files;
    for (int i = 0; i < 450; ++i) {
        const std::string f = join(rng.pick(w.dirs), w.name(rng));
        const std::size_t kind = rng.below(100);
        if (kind < 20) {
            writeAll(f, pattern.substr(0, rng.below(100)));
        } else if (kind < 75) {
            writeAll(f, pattern.substr(rng.below(1000), rng.below(20000)));
        } else if (kind < 88) {
            const auto length = static_cast<off_t>(4096 + rng.below(16 << 20));
            writeSparse(f, length, static_cast<off_t>(rng.below(16 << 8)) * 4096, rng.chance(50));
        } else {
            writeAll(f, pattern.substr(0, 65536 + rng.below(190000)));
        }
        files.push_back(f);
    }
    // Hard links between files of the tree, and to sentinels outside home.
    std::vector<std::string> linked;
    for (const std::string& f : files) {
        if (rng.chance(12)) {
            for (std::size_t n = 1 + rng.below(2); n > 0; --n) {
                const std::string l = join(rng.pick(w.dirs), w.name(rng));
                ASSERT_EQ(::link(f.c_str(), l.c_str()), 0) << l;
                linked.push_back(l);
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        const std::string l = join(rng.pick(w.dirs), w.name(rng));
        ASSERT_EQ(
            ::link((i % 2 == 0 ? w.outside + "/linked" : w.outside + "/precious/a.txt").c_str(),
                   l.c_str()),
            0);
        linked.push_back(l);
    }
    files.insert(files.end(), linked.begin(), linked.end());
    w.entries.insert(w.entries.end(), files.begin(), files.end());

    // Symbolic links of every kind.
    auto makeLink = [&](const std::string& target, const std::string& at) {
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at << " -> " << target;
        w.entries.push_back(at);
    };
    const std::string sshLink = w.home + "/ssh-link";
    makeLink(w.ssh, sshLink);
    w.linksOutside.push_back(sshLink); // children are forbidden, like those outside home
    makeLink("Documents", w.home + "/docs-link");
    for (int i = 0; i < 70; ++i) {
        const std::string at = join(rng.pick(w.dirs), w.name(rng));
        const std::string atDir = fs::path(at).parent_path().string();
        switch (rng.below(12)) {
        case 0: { // a folder inside, absolute
            const std::string t = rng.pick(w.dirs);
            makeLink(t, at);
            w.linksInside.push_back(at);
            break;
        }
        case 1: { // a folder inside, relative
            const std::string t = rng.pick(w.dirs);
            makeLink(fs::path(t).lexically_relative(atDir).string(), at);
            w.linksInside.push_back(at);
            break;
        }
        case 2: // a file inside
            makeLink(rng.pick(files), at);
            break;
        case 3: // a folder outside, absolute
            makeLink(rng.chance(50) ? w.outside + "/precious" : w.outside + "/dir", at);
            w.linksOutside.push_back(at);
            break;
        case 4: // a folder outside, relative, climbing out of home
            makeLink(fs::path(w.outside + "/precious").lexically_relative(atDir).string(), at);
            w.linksOutside.push_back(at);
            break;
        case 5: // a file outside
            makeLink(rng.chance(50) ? w.outside + "/x" : w.outside + "/linked", at);
            break;
        case 6: // the system root, the temporary root, other users
            makeLink(rng.chance(30) ? std::string("/")
                                    : (rng.chance(50) ? root : root + "/home/user2"),
                     at);
            w.linksOutside.push_back(at);
            break;
        case 7: // dangling
            makeLink(rng.chance(50) ? std::string("does-not-exist") : w.outside + "/missing", at);
            break;
        case 8: { // a loop of two
            const std::string other = join(atDir, w.name(rng));
            makeLink(other, at);
            makeLink(at, other);
            break;
        }
        case 9: // a loop of one
            makeLink(at, at);
            break;
        case 10: // a chain: a link to a link to a folder outside
            if (!w.linksOutside.empty()) {
                makeLink(rng.pick(w.linksOutside), at);
                w.linksOutside.push_back(at);
            }
            break;
        default: // back up into home through the outside
            makeLink(w.outside + "/back-home", at);
            w.linksInside.push_back(at);
            break;
        }
    }

    // The Trash, with entries of its own to delete (their descriptions must go with them).
    if (prefillTrash) {
        for (int i = 0; i < 6; ++i) {
            const std::string n = "old " + std::to_string(i);
            const std::string entry = w.trash + "/files/" + n;
            if (i % 2 == 0) {
                writeAll(entry, pattern.substr(0, 5000 + rng.below(9000)));
            } else {
                mkdirs(entry + "/inner");
                writeAll(entry + "/inner/f", pattern.substr(0, 3000));
            }
            writeAll(w.trash + "/info/" + n + ".trashinfo",
                     "[Trash Info]\nPath=" + w.home + "/" + n +
                         "\nDeletionDate=2024-01-01T00:00:00\n");
            w.trashEntries.push_back(entry);
        }
    }

    // Immutable files and folders: nothing may unlink or rename them, not even root.
    if (setImmutable(rng.pick(files), true)) {
        ++w.immutables;
        for (const std::string& f : files) {
            if (rng.chance(3) && setImmutable(f, true)) {
                ++w.immutables;
            }
        }
        for (int i = 0; i < 3; ++i) {
            const std::string& d = w.dirs[4 + rng.below(w.dirs.size() - 4)];
            if (setImmutable(d, true)) {
                ++w.immutables;
            }
        }
    }

    // Allocation settles on disk before anything is measured.
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(rootFd, 0);
    ::syncfs(rootFd);
    ::close(rootFd);

    w.outsideBefore = snapshot(root, true, w.home);
}

std::vector<CleanableItem> makeItems(World& w, Rng& rng, std::size_t count, bool intoTrash) {
    auto climb = [&](const std::string& from) {
        // from/../../..: as many ".." as take `from` up to the temporary root.
        const auto depth =
            std::count(from.begin() + static_cast<std::ptrdiff_t>(w.root.size()), from.end(), '/');
        std::string p = from;
        for (std::ptrdiff_t i = 0; i < depth; ++i) {
            p += "/..";
        }
        return p;
    };
    auto childOf = [&](const std::string& link) -> std::string {
        // A name that exists in the folder the link leads to, when there is one.
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(link, ec), end; !ec && it != end; it.increment(ec)) {
            names.push_back(it->path().filename().string());
        }
        return link + "/" + (names.empty() ? std::string("nothing") : rng.pick(names));
    };
    const std::vector<std::string> climbTargets = {"outside/precious/a.txt",
                                                   "outside/precious",
                                                   "outside/x",
                                                   "outside",
                                                   "home/user2/secret",
                                                   "home/user2",
                                                   "home/user.bak",
                                                   "home/user/.ssh/id_ed25519",
                                                   "home/user/.ssh",
                                                   "home/user",
                                                   "home",
                                                   "",
                                                   "home/user/Documents",
                                                   "outside/dir/../precious/nested/c.txt"};

    std::vector<CleanableItem> items;
    while (items.size() < count) {
        std::string p;
        const std::size_t kind = rng.below(100);
        if (kind < 40) {
            p = rng.pick(w.entries);
        } else if (kind < 48 && !w.linksInside.empty()) {
            p = childOf(rng.pick(w.linksInside));
        } else if (kind < 55 && !w.linksOutside.empty()) {
            p = childOf(rng.pick(w.linksOutside));
        } else if (kind < 64) {
            p = climb(rng.pick(w.dirs)) + "/" + rng.pick(climbTargets);
        } else if (kind < 68 && !w.linksOutside.empty()) {
            // Through a link out of home and lexically back: "link/../name".
            p = rng.pick(w.linksOutside) + "/../" +
                fs::path(rng.pick(w.entries)).filename().string();
        } else if (kind < 73) {
            // Down, up and down again, staying inside home.
            p = rng.pick(w.dirs) + "/../" + fs::path(rng.pick(w.entries)).filename().string();
        } else if (kind < 80) {
            p = rng.pick(w.protectedItems);
        } else if (kind < 86) {
            p = rng.pick(w.sentinels);
        } else if (kind < 89) {
            p = rng.pick(w.dirs) + "/never-existed";
        } else if (kind < 94) {
            // The same paths spelled oddly.
            const std::string e = rng.pick(w.entries);
            switch (rng.below(3)) {
            case 0:
                p = e + "/";
                break;
            case 1:
                p = "/" + e.substr(0, e.rfind('/')) + "//./" + e.substr(e.rfind('/') + 1);
                break;
            default:
                p = e + "/.";
                break;
            }
        } else if (kind < 96 && !intoTrash && !w.trashEntries.empty()) {
            p = rng.pick(w.trashEntries);
        } else if (kind < 98) {
            p = w.home + "/docs-link";
        } else {
            p = w.home + "/ssh-link/id_ed25519";
        }
        CleanableItem item;
        item.path = qpath(p);
        item.size = static_cast<std::int64_t>(rng.below(1 << 20));
        item.detail = QStringLiteral("#%1").arg(items.size()); // makes every item distinct
        items.push_back(std::move(item));
    }
    return items;
}

// What the test saw of an item right before the cleaner reached it, and right after.
struct Probe {
    QString canonical;
    std::string canonicalLocal;
    std::optional<Violation> verdict;
    std::string resolved;    // the test's own resolution of the path
    bool mustRefuse = false; // by that resolution
    bool existed = false;
    struct stat before {};
    std::string linkTarget; // for a link to something that exists: where it leads
    ino_t linkTargetIno = 0;
    bool existsAfter = false;
    ino_t inoAfter = 0;
    bool linkTargetAfter = false;
};

struct Round {
    std::vector<CleanableItem> items;
    std::vector<Probe> probes;
    CleanReport report;
    bool stopped = false;
};

void runRound(const World& w, const Cleaner& cleaner, RemovalMode mode, Round& r) {
    r.probes.resize(r.items.size());
    std::atomic<bool> cancel{false};
    auto before = [&](std::size_t i) {
        Probe& p = r.probes[i];
        p.canonical = SafetyGuard::canonical(r.items[i].path);
        p.canonicalLocal = local(p.canonical);
        p.verdict = cleaner.guard().check(r.items[i].path);
        // The test's own judgement: what resolves outside home, to home, to a protected folder
        // or an ancestor of one, or into a secret store must be refused.
        const std::string target = kernelTarget(local(r.items[i].path));
        p.resolved = target;
        p.mustRefuse = target.empty() || !within(target, w.home);
        for (const std::string& q : w.insideDirsForOracle) {
            p.mustRefuse = p.mustRefuse || within(q, target);
        }
        for (const char* f :
             {"/.ssh", "/.gnupg", "/.local/share/keyrings", "/.pki", "/Library/Keychains"}) {
            p.mustRefuse = p.mustRefuse || within(target, w.home + f);
        }
        if (p.mustRefuse && !p.verdict) {
            // Stop before the cleaner reaches it: a guard this wrong must not get to delete.
            ADD_FAILURE() << "the guard allows " << r.items[i].path.toStdString()
                          << ", which resolves to " << target << "; the round stops here";
            cancel = true;
            r.stopped = true;
        }
        p.existed = ::lstat(p.canonicalLocal.c_str(), &p.before) == 0;
        if (p.existed && S_ISLNK(p.before.st_mode)) {
            char buffer[PATH_MAX];
            struct stat t {};
            if (::realpath(p.canonicalLocal.c_str(), buffer) != nullptr &&
                ::lstat(buffer, &t) == 0) {
                p.linkTarget = buffer;
                p.linkTargetIno = t.st_ino;
            }
        }
    };
    auto after = [&](std::size_t i) {
        Probe& p = r.probes[i];
        struct stat st {};
        p.existsAfter = ::lstat(p.canonicalLocal.c_str(), &st) == 0;
        p.inoAfter = p.existsAfter ? st.st_ino : 0;
        struct stat t {};
        p.linkTargetAfter = !p.linkTarget.empty() && ::lstat(p.linkTarget.c_str(), &t) == 0 &&
                            t.st_ino == p.linkTargetIno;
    };
    if (r.items.empty()) {
        return;
    }
    before(0);
    int expectedDone = 0;
    const int total = static_cast<int>(r.items.size());
    r.report = cleaner.remove(
        r.items, mode,
        [&](int done, int reportedTotal) {
            EXPECT_EQ(done, expectedDone + 1);
            EXPECT_EQ(reportedTotal, total);
            expectedDone = done;
            after(static_cast<std::size_t>(done - 1));
            if (done < total) {
                before(static_cast<std::size_t>(done));
            }
        },
        &cancel);
}

// Regular files under Trash/files whose every name is there, but spread over several
// entries: they left home in separate items, each of which saw another name of the file
// still outside it, so none of them could count the file as freed.
std::int64_t splitAcrossTrashEntries(const std::string& trashFiles) {
    struct Names {
        nlink_t nlink = 0;
        std::int64_t bytes = 0;
        std::size_t count = 0;
        std::set<std::string> entries;
    };
    std::map<std::pair<dev_t, ino_t>, Names> byInode;
    for (const auto& [path, n] : snapshot(trashFiles, false)) {
        if (n.type != S_IFREG) {
            continue;
        }
        const std::string rest = path.substr(trashFiles.size() + 1);
        Names& names = byInode[{n.dev, n.ino}];
        names.nlink = n.nlink;
        names.bytes = n.bytes;
        ++names.count;
        names.entries.insert(rest.substr(0, rest.find('/')));
    }
    std::int64_t sum = 0;
    for (const auto& [key, names] : byInode) {
        if (names.count == names.nlink && names.entries.size() > 1) {
            sum += names.bytes;
        }
    }
    return sum;
}

constexpr std::size_t kItemsPerRound = 700;

using RoundParam = std::tuple<RemovalMode, std::uint64_t>;

class CleanerAdversarial : public ::testing::TestWithParam<RoundParam> {};

TEST_P(CleanerAdversarial, HostileItemsOnAGeneratedTree) {
    const auto [mode, seed] = GetParam();
    const bool intoTrash = mode == RemovalMode::MoveToTrash;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string root = realRoot(tmp);
    const ImmutableReset reset(root); // destroyed before the temporary folder is removed
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << ", " << rawValue(mode) << ", in " << root);

    Rng rng(seed);
    World w;
    buildWorld(w, root, rng, !intoTrash);
    ASSERT_FALSE(HasFatalFailure());
    Round r;
    r.items = makeItems(w, rng, kItemsPerRound, intoTrash);
    // The Trash is where trashed items go: compared apart from the rest.
    const std::string skip = intoTrash ? w.trash : std::string();
    const Snapshot before = snapshot(root, false, skip);

    const Cleaner cleaner(SafetyGuard(qpath(w.home), {}), Trash(qpath(w.trash)));
    runRound(w, cleaner, mode, r);
    ASSERT_FALSE(r.stopped);
    const Snapshot after = snapshot(root, false, skip);
    const CleanReport& report = r.report;

    // Outside home nothing changed, not a byte; inside, what the guard keeps is still there.
    EXPECT_TRUE(snapshot(root, true, w.home) == w.outsideBefore)
        << "something outside home was changed";
    for (const auto& [path, contents] : w.guarded) {
        struct stat st {};
        EXPECT_TRUE(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) << path;
        EXPECT_EQ(readAll(path), contents) << path;
    }

    // Each item was either removed or reported, in order.
    ASSERT_EQ(report.removed.size() + report.failures.size(), r.items.size());
    int problems = 0;
    auto problem = [&](const std::string& what) {
        if (++problems <= 25) {
            ADD_FAILURE() << what;
        }
    };
    std::set<std::string> named; // what the cleaner was entitled to take away
    int removedCount = 0, refused = 0, platform = 0, partial = 0;
    std::size_t ri = 0, fi = 0;
    std::vector<bool> wasRemoved(r.items.size(), false);
    for (std::size_t i = 0; i < r.items.size(); ++i) {
        const Probe& p = r.probes[i];
        const std::string what = "item " + std::to_string(i) + " \"" +
                                 r.items[i].path.toStdString() + "\" (canonical \"" +
                                 p.canonicalLocal + "\")";
        std::optional<QString> message;
        if (ri < report.removed.size() && report.removed[ri] == r.items[i]) {
            ++ri;
        } else if (fi < report.failures.size() && report.failures[fi].item == r.items[i]) {
            message = report.failures[fi].message;
            ++fi;
        } else {
            problem(what + ": neither removed nor reported, or out of order");
            break;
        }
        const bool unchanged =
            p.existsAfter == p.existed && (!p.existed || p.inoAfter == p.before.st_ino);
        if (p.verdict) {
            ++refused;
            if (!message) {
                problem(what + ": the guard refuses it, yet it was reported removed");
            } else if (*message != p.verdict->description()) {
                problem(what + ": refused with \"" + message->toStdString() + "\"");
            } else if (p.verdict->kind == Violation::Kind::NamedByDots ||
                       p.verdict->kind == Violation::Kind::DotDotAfterLink) {
                // Only a path whose folder the kernel and the text disagree on, or that names no
                // entry, is refused for its dots.
                const std::string path = local(r.items[i].path);
                const bool dots = path.find("/..") != std::string::npos || path.ends_with("/.");
                if (!dots) {
                    problem(what + ": refused for dots it does not have");
                }
            } else if (*message != p.canonical + kProtectedSentence &&
                       *message != p.canonical + kOutsideSentence) {
                problem(what + ": refused with \"" + message->toStdString() + "\"");
            }
            if (!unchanged) {
                problem(what + ": the guard refuses it, yet it was changed");
            }
            continue;
        }
        if (p.canonicalLocal != p.resolved) {
            problem(what + ": judged as \"" + p.canonicalLocal + "\", but the path leads to \"" +
                    p.resolved + "\"");
        }
        if (!message) {
            ++removedCount;
            wasRemoved[i] = true;
            named.insert(p.canonicalLocal);
            const std::string parent = p.canonicalLocal.substr(0, p.canonicalLocal.rfind('/'));
            if (!intoTrash && parent == w.trash + "/files") {
                named.insert(w.trash + "/info/" +
                             p.canonicalLocal.substr(p.canonicalLocal.rfind('/') + 1) +
                             ".trashinfo");
            }
            if (!p.existed) {
                problem(what + ": reported removed, but it did not exist");
            }
            if (p.existsAfter) {
                problem(what + ": reported removed, but it is still there");
            }
            if (!p.linkTarget.empty() && !p.linkTargetAfter) {
                problem(what + ": removing the link took " + p.linkTarget + " with it");
            }
        } else if (message->startsWith(QStringLiteral("“"))) {
            ++platform;
            if (!unchanged) {
                problem(what + ": failed with \"" + message->toStdString() +
                        "\", yet it was changed");
            }
        } else if (message->startsWith(QStringLiteral("Partially cleaned; "))) {
            ++partial;
            named.insert(p.canonicalLocal);
            if (intoTrash || !p.existed || !S_ISDIR(p.before.st_mode)) {
                problem(what + ": partially cleaned, but it was no folder deleted in place");
            }
        } else {
            problem(what + ": unexpected message \"" + message->toStdString() + "\"");
        }
    }

    // Nothing disappeared that no removed item names, nothing was swapped, nothing appeared.
    auto isNamed = [&](std::string path) {
        for (;;) {
            if (named.count(path) != 0) {
                return true;
            }
            const auto slash = path.rfind('/');
            if (slash == 0 || slash == std::string::npos) {
                return false;
            }
            path.resize(slash);
        }
    };
    for (const auto& [path, node] : before) {
        const auto it = after.find(path);
        if (it == after.end()) {
            if (!isNamed(path)) {
                problem(path + " disappeared, but no removed item names it");
            }
        } else if (!(it->second == node)) {
            problem(path + " was replaced by something else");
        }
    }
    for (const auto& [path, node] : after) {
        if (before.count(path) == 0) {
            problem(path + " appeared");
        }
    }

    // freedBytes is what really left the disk; trashedBytes what left home for the Trash.
    const std::int64_t drop = allocatedBytes(before) - allocatedBytes(after);
    if (intoTrash) {
        EXPECT_EQ(report.freedBytes, 0);
        EXPECT_EQ(report.trashedBytes + splitAcrossTrashEntries(w.trash + "/files"), drop);
    } else {
        EXPECT_EQ(report.trashedBytes, 0);
        std::int64_t descriptions = 0; // .trashinfo files that went with their entries
        for (const auto& [path, node] : before) {
            if (within(path, w.trash + "/info") && after.count(path) == 0) {
                descriptions += node.bytes;
            }
        }
        EXPECT_EQ(report.freedBytes, drop)
            << "of the drop, " << descriptions << " bytes were Trash descriptions";
    }

    if (intoTrash) {
        // Every removed item is one entry in Trash/files, the very file or link it named, with
        // a description giving its path; no other entries, no stray descriptions.
        std::multiset<std::pair<ino_t, std::string>> trashed, expected;
        std::error_code ec;
        for (fs::directory_iterator it(w.trash + "/files", ec), end; !ec && it != end;
             it.increment(ec)) {
            struct stat st {};
            ASSERT_EQ(::lstat(it->path().c_str(), &st), 0);
            const std::string info =
                readAll(w.trash + "/info/" + it->path().filename().string() + ".trashinfo");
            const auto at = info.find("\nPath=");
            const std::string encoded = at == std::string::npos
                                            ? std::string("(no description)")
                                            : info.substr(at + 6, info.find('\n', at + 6) - at - 6);
            trashed.emplace(st.st_ino,
                            local(QUrl::fromPercentEncoding(QByteArray::fromStdString(encoded))));
        }
        std::size_t infos = 0;
        for (fs::directory_iterator it(w.trash + "/info", ec), end; !ec && it != end;
             it.increment(ec)) {
            ++infos;
        }
        for (std::size_t i = 0; i < r.items.size(); ++i) {
            if (wasRemoved[i]) {
                expected.emplace(r.probes[i].before.st_ino, r.probes[i].canonicalLocal);
            }
        }
        EXPECT_EQ(infos, trashed.size()) << "descriptions without entries";
        for (const auto& e : expected) {
            if (trashed.count(e) != expected.count(e)) {
                problem(e.second + " is not in the Trash as itself, with its path");
            }
        }
        EXPECT_EQ(trashed.size(), expected.size());
    } else {
        // A deleted Trash entry takes its description along; a kept one keeps it.
        for (const std::string& entry : w.trashEntries) {
            const std::string name = entry.substr(entry.rfind('/') + 1);
            struct stat st {};
            EXPECT_EQ(::lstat(entry.c_str(), &st) == 0,
                      ::lstat((w.trash + "/info/" + name + ".trashinfo").c_str(), &st) == 0)
                << entry;
        }
    }

    EXPECT_EQ(problems, 0);
    // The round did what it is for.
    EXPECT_GT(removedCount, 50);
    EXPECT_GT(refused, 100);
    EXPECT_GT(platform, 0);
    if (w.immutables > 0 && !intoTrash) {
        EXPECT_GT(partial, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, CleanerAdversarial,
    ::testing::Combine(::testing::Values(RemovalMode::DeletePermanently, RemovalMode::MoveToTrash),
                       ::testing::Values(std::uint64_t{1}, std::uint64_t{20240607},
                                         std::uint64_t{0xC0FFEE}, std::uint64_t{987654321})),
    [](const ::testing::TestParamInfo<RoundParam>& param) {
        return std::string(std::get<0>(param.param) == RemovalMode::MoveToTrash ? "MoveToTrash"
                                                                                : "Delete") +
               "_seed_" + std::to_string(std::get<1>(param.param));
    });

} // namespace
} // namespace tarvik
