// What a save and a load do when the file system works against them:
// rights, limits, a full disk, a kill halfway, planted links and files that
// are not files. Whatever fails, the earlier file stays byte for byte.

#include "common/linelist.h"
#include "common/os/files.h"
#include "common/os/save.h"
#include "common/safefile.h"
#include "common/usererror.h"
#include "tests/support/childprocess.h"
#include "tests/support/filetest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kEarlier = [] {
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "W[" + std::to_string(i + 1) + "]:=   4271.5\r\n";
    return text;
}();

class SaveSafety : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        // The unprivileged user must reach the files inside.
        fs::permissions(mDir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }

    // Writes `bytes` into the folder as a temporary of `target` with the six
    // `letters`, as a killed save leaves one; its full path.
    std::string writeTemporary(const std::string& target, const std::string& letters,
                               std::string_view bytes) const;

    // Writes `target` with the earlier text, then saves `newBytes` over it
    // in a child, over and over, killed after each of a few delays; `check`
    // sees each delay after the kill. Without unnamed files when `named`.
    void killSavesMidway(const std::string& target, const std::string& newBytes, bool named,
                         const std::function<void(int delayMs)>& check) const {
        for (const int delayMs : {1, 3, 7, 15, 31}) {
            writeFileBytes(target, kEarlier);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (named)
                    os::setSaveFaults({.noUnnamedFiles = true});
                for (;;)
                    saveFileSafely(target, newBytes);
            }
            ::usleep(static_cast<useconds_t>(delayMs) * 1000);
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string now = readFileBytes(target);
            EXPECT_TRUE(now == kEarlier || now == newBytes) << "after " << delayMs << " ms";
            check(delayMs);
        }
    }
};

// A folder without write right holding a writable file: no temporary can be
// made, so the file is written in place.
struct InPlaceCase {
    const char* name;
    std::string bytes;
    rlim_t fileSizeLimit; // 0: none
    const char* error;    // nullptr: the save succeeds
};

void PrintTo(const InPlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveInPlace : public SaveSafety, public testing::WithParamInterface<InPlaceCase> {};

TEST_P(SaveInPlace, WritesTheNewTextOrLeavesTheEarlierFileByteForByte) {
    const InPlaceCase& c = GetParam();
    const std::string folder = path("case");
    const std::string target = path("case/input.f05");
    fs::create_directory(folder);
    writeFileBytes(target, kEarlier);
    ::chmod(target.c_str(), 0640);
    giveToUnprivilegedUser(folder);
    giveToUnprivilegedUser(target);
    ::chmod(folder.c_str(), 0555);

    const std::string message = asUnprivilegedUser([&] {
        if (c.fileSizeLimit != 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        return errorOf([&] { saveFileSafely(target, c.bytes); });
    });
    ::chmod(folder.c_str(), 0755);

    EXPECT_EQ(message, c.error ? c.error : "(no error)");
    EXPECT_EQ(readFileBytes(target), c.error ? kEarlier : c.bytes);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(folder), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveInPlace,
    testing::Values(InPlaceCase{"ShorterText", "new\r\n", 0, nullptr},
                    InPlaceCase{"LongerText", std::string(100000, 'x'), 0, nullptr},
                    InPlaceCase{"EmptyText", "", 0, nullptr},
                    InPlaceCase{"BeyondTheFileSizeLimit", std::string(100000, 'x'), 4096,
                                "Stream write error"}),
    [](const testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

// A small disk of its own (a 64 KiB memory file system in a mount namespace
// of the child), optionally with every inode taken so that no temporary
// file can be made.
struct SmallDiskCase {
    const char* name;
    bool noFreeInode;
    std::size_t newSize;
    const char* error;
};

void PrintTo(const SmallDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveOnASmallDisk : public SaveSafety, public testing::WithParamInterface<SmallDiskCase> {};

TEST_P(SaveOnASmallDisk, FailsBeforeTheEarlierFileChanges) {
    const SmallDiskCase& c = GetParam();
    const std::string disk = path("disk");
    fs::create_directory(disk);
    const std::string newBytes(c.newSize, 'n');

    const std::string outcome = inChildProcess([&]() -> std::string {
        const bool root = ::geteuid() == 0;
        const uid_t uid = ::geteuid();
        if (::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "(no mount namespace)";
        if (!root) {
            writeFileBytes("/proc/self/setgroups", "deny");
            writeFileBytes("/proc/self/uid_map",
                           std::to_string(uid) + " " + std::to_string(uid) + " 1");
        }
        // Root mounts the small disk for "nobody" and then becomes nobody, so
        // the save meets the disk as a user does (root passes every rights
        // check); another user mounts it in a user namespace of its own.
        const std::string options =
            "size=64k,nr_inodes=16" +
            (root ? ",uid=" + std::to_string(kNobodyUid) + ",gid=" + std::to_string(kNobodyGid)
                  : std::string());
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("velunor-test", disk.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return "(no mount namespace)";
        if (!dropRootToNobody())
            return "(could not become nobody)";
        const std::string target = disk + "/transit.mod";
        writeFileBytes(target, kEarlier);
        if (c.noFreeInode) {
            for (int i = 0; i < 100; ++i) {
                const std::string filler = disk + "/f" + std::to_string(i);
                const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (fd < 0)
                    break;
                ::close(fd);
            }
        }
        const std::size_t before = entries(disk);
        const std::string message = errorOf([&] { saveFileSafely(target, newBytes); });
        const std::string now = readFileBytes(target);
        const char* content = now == kEarlier ? "earlier" : now == newBytes ? "new" : "damaged";
        return message + " | " + content + " | " +
               (entries(disk) == before ? "no other file" : "files differ");
    });
    if (outcome == "(no mount namespace)")
        GTEST_SKIP() << "this system lets no test mount a small disk";

    EXPECT_EQ(outcome, std::string(c.error ? c.error : "(no error)") + " | " +
                           (c.error ? "earlier" : "new") + " | no other file");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveOnASmallDisk,
    testing::Values(SmallDiskCase{"NoRoomForTheTemporary", false, 200000, "Stream write error"},
                    SmallDiskCase{"NoInodeAndNoRoomInPlace", true, 200000, "Stream write error"},
                    SmallDiskCase{"NoInodeButRoomInPlace", true, 6000, nullptr}),
    [](const testing::TestParamInfo<SmallDiskCase>& info) { return std::string(info.param.name); });

TEST_F(SaveSafety, ASaveKilledAtAnyMomentLeavesTheEarlierOrTheNewFileAndNothingElse) {
    killSavesMidway(path("transit.mod"), std::string(8u << 20, 'n'), false, [&](int delayMs) {
        EXPECT_EQ(entries(), 1u) << "a temporary was left after " << delayMs << " ms";
    });
}

TEST_F(SaveSafety, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can save a file that another user owns";
    const std::string target = path("transit.mod");
    writeFileBytes(target, kEarlier);
    ASSERT_EQ(::chown(target.c_str(), kNobodyUid, kNobodyGid), 0);
    saveFileSafely(target, "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobodyUid);
    EXPECT_EQ(st.st_gid, kNobodyGid);
    EXPECT_EQ(readFileBytes(target), "new");
}

// Links planted in a shared sticky folder by another user: only root can
// give a link away.
class PlantedLinks : public SaveSafety {
protected:
    void SetUp() override {
        SaveSafety::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "planting another user's link needs root";
    }

    // The victim's folder "mine", given to the unprivileged user (and closed
    // to others when `privateMine`), beside "shared", a world-writable sticky
    // folder that root owns.
    struct SharedFolders {
        std::string mine;
        std::string shared;
    };
    SharedFolders makeSharedFolders(bool privateMine) const {
        const SharedFolders folders{path("mine"), path("shared")};
        fs::create_directory(folders.mine);
        fs::create_directory(folders.shared);
        if (privateMine)
            ::chmod(folders.mine.c_str(), 0700);
        ::chmod(folders.shared.c_str(), 01777);
        giveToUnprivilegedUser(folders.mine);
        return folders;
    }
};

TEST_F(PlantedLinks, ALinkPlantedByAnotherUserInASharedStickyFolderIsRefused) {
    // The victim's files, and a world-writable sticky folder where a third
    // user planted a link to one of them.
    const SharedFolders folders = makeSharedFolders(false);
    const std::string& mine = folders.mine;
    const std::string& shared = folders.shared;
    writeFileBytes(mine + "/data", "the victim's data");
    writeFileBytes(mine + "/own.mod", kEarlier);
    giveToUnprivilegedUser(mine + "/data");
    giveToUnprivilegedUser(mine + "/own.mod");
    fs::create_symlink(mine + "/data", shared + "/transit.mod");
    ASSERT_EQ(::lchown((shared + "/transit.mod").c_str(), 4242, 4242), 0);
    // The victim's own link in the same folder.
    fs::create_symlink(mine + "/own.mod", shared + "/own.mod");
    giveToUnprivilegedUser(shared + "/own.mod");

    const std::string outcome = asUnprivilegedUser([&] {
        return errorOf([&] { saveFileSafely(shared + "/transit.mod", "new"); }) + " | " +
               errorOf([&] { saveFileSafely(shared + "/own.mod", "new"); });
    });
    EXPECT_EQ(outcome,
              "Cannot create file \"" + shared + "/transit.mod\". Permission denied | (no error)");
    EXPECT_EQ(readFileBytes(mine + "/data"), "the victim's data");
    EXPECT_EQ(readFileBytes(mine + "/own.mod"), "new");
    EXPECT_TRUE(fs::is_symlink(shared + "/transit.mod"));
    EXPECT_TRUE(fs::is_symlink(shared + "/own.mod"));
    EXPECT_EQ(entries(mine), 2u);
    EXPECT_EQ(entries(shared), 2u);
}

// A folder made for the modules of all points is made where a save would go:
// never through another user's link in a shared sticky folder.
TEST_F(PlantedLinks, AFolderIsMadeThroughALinkOnlyWhereTheStickyFolderRuleAllows) {
    const SharedFolders folders = makeSharedFolders(true);
    const std::string& mine = folders.mine;
    const std::string& shared = folders.shared;
    fs::create_symlink(mine, shared + "/planted");
    ASSERT_EQ(::lchown((shared + "/planted").c_str(), 4242, 4242), 0);
    fs::create_symlink(mine, shared + "/own");
    giveToUnprivilegedUser(shared + "/own");

    const std::string outcome = asUnprivilegedUser([&] {
        return std::to_string(os::makeFolder(shared + "/planted/moduly")) + " " +
               std::to_string(os::makeFolder(shared + "/own/punkty/")) + " " +
               std::to_string(os::makeFolder(shared + "/own/punkty"));
    });
    EXPECT_EQ(outcome, std::to_string(EACCES) + " 0 0");
    EXPECT_FALSE(fs::exists(mine + "/moduly"));
    EXPECT_TRUE(fs::is_directory(mine + "/punkty"));
    EXPECT_EQ(entries(mine), 1u);
}

// Links along the whole path, in a world-writable sticky folder "shared"
// that root owns: the victim ("nobody" when the tests run as root) keeps
// "mine/transit.mod" in a folder of its own; a third user (4242) may plant
// links in "shared". A link there is followed only when it is the victim's
// or the folder owner's, wherever it stands in the path and in a chain.
struct PlantedLink {
    const char* name;   // in "shared"
    const char* target; // "@" stands for the scratch folder
    uid_t owner;        // kNobodyUid stands for the victim
};

struct LinkPathCase {
    const char* name;
    std::vector<PlantedLink> links;
    const char* path; // saved and loaded, under "shared"
    bool refused;
};

void PrintTo(const LinkPathCase& c, std::ostream* os) {
    *os << c.name;
}

class LinksAlongThePath : public PlantedLinks, public testing::WithParamInterface<LinkPathCase> {};

TEST_P(LinksAlongThePath, AreFollowedOnlyWhenTheStickyFolderRuleAllows) {
    const LinkPathCase& c = GetParam();
    const SharedFolders folders = makeSharedFolders(true);
    const std::string& mine = folders.mine;
    const std::string& shared = folders.shared;
    writeFileBytes(mine + "/transit.mod", kEarlier);
    giveToUnprivilegedUser(mine + "/transit.mod");
    for (const PlantedLink& link : c.links) {
        std::string target = link.target;
        if (target.front() == '@')
            target = mDir.string() + target.substr(1);
        const std::string at = shared + "/" + link.name;
        fs::create_symlink(target, at);
        ASSERT_EQ(::lchown(at.c_str(), link.owner, link.owner), 0);
    }
    const std::string given = shared + "/" + c.path;

    const std::string outcome = asUnprivilegedUser([&] {
        LineList lines;
        return errorOf([&] { lines.loadFromFile(given); }) + " | " +
               errorOf([&] { saveFileSafely(given, "new"); });
    });
    EXPECT_EQ(outcome, c.refused ? "Cannot open file \"" + given + "\". Permission denied | " +
                                       "Cannot create file \"" + given + "\". Permission denied"
                                 : std::string("(no error) | (no error)"));
    EXPECT_EQ(readFileBytes(mine + "/transit.mod"), c.refused ? kEarlier : "new");
    EXPECT_EQ(entries(mine), 1u);
    EXPECT_EQ(entries(shared), c.links.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinksAlongThePath,
    testing::Values(
        LinkPathCase{
            "AnotherUsersLinkToAFolder", {{"case", "@/mine", 4242}}, "case/transit.mod", true},
        LinkPathCase{"TheVictimsOwnLinkToAFolder",
                     {{"case", "@/mine", kNobodyUid}},
                     "case/transit.mod",
                     false},
        LinkPathCase{
            "TheFolderOwnersLinkToAFolder", {{"case", "@/mine", 0}}, "case/transit.mod", false},
        LinkPathCase{"TheOwnersLinkToAnotherUsersLink",
                     {{"transit.mod", "latest.mod", 0}, {"latest.mod", "@/mine/transit.mod", 4242}},
                     "transit.mod",
                     true},
        LinkPathCase{"AnotherUsersRelativeLinkBehindTheOwnersLink",
                     {{"case", "step", 0}, {"step", "../mine", 4242}},
                     "case/transit.mod",
                     true},
        LinkPathCase{
            "AChainOfLinksAllowed",
            {{"transit.mod", "latest.mod", 0}, {"latest.mod", "@/mine/transit.mod", kNobodyUid}},
            "transit.mod",
            false}),
    [](const testing::TestParamInfo<LinkPathCase>& info) { return std::string(info.param.name); });

// The save's temporary file is named after the target; whatever the
// target's length, the name fits, with or without unnamed files.
struct LongNameCase {
    const char* name;
    std::string fileName;
    bool unnamedFiles;
};

void PrintTo(const LongNameCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveUnderALongName : public ClearsSaveFaults<SaveSafety>,
                           public testing::WithParamInterface<LongNameCase> {};

TEST_P(SaveUnderALongName, ReplacesTheFileAndLeavesNothingElse) {
    const LongNameCase& c = GetParam();
    os::setSaveFaults({.noUnnamedFiles = !c.unnamedFiles});
    const std::string target = path(c.fileName);
    saveFileSafely(target, kEarlier);
    EXPECT_EQ(errorOf([&] { saveFileSafely(target, "new"); }), "(no error)");
    EXPECT_EQ(readFileBytes(target), "new");
    EXPECT_EQ(entries(), 1u);
}

const std::string kPolish255 = [] {
    // "ż" takes two bytes, so a cut at an even length falls inside one.
    std::string name = "a";
    while (name.size() < 255)
        name += "ż";
    return name;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveUnderALongName,
    testing::Values(LongNameCase{"ShortName", "transit.mod", true},
                    LongNameCase{"Of248Bytes", std::string(248, 'm'), true},
                    LongNameCase{"Of255Bytes", std::string(255, 'm'), true},
                    LongNameCase{"Of255BytesInPolishLetters", kPolish255, true},
                    LongNameCase{"Of248BytesWithoutUnnamedFiles", std::string(248, 'm'), false},
                    LongNameCase{"Of255BytesWithoutUnnamedFiles", std::string(255, 'm'), false},
                    LongNameCase{"InPolishLettersWithoutUnnamedFiles", kPolish255, false}),
    [](const testing::TestParamInfo<LongNameCase>& info) { return std::string(info.param.name); });

TEST_F(SaveSafety,
       WithoutUnnamedFilesAKilledSaveLeavesTheEarlierOrTheNewFileAndTheNextSaveClearsUp) {
    const std::string target = path("transit.mod");
    ASSERT_NO_FATAL_FAILURE(killSavesMidway(target, std::string(8u << 20, 'n'), true, [](int) {}));
    // What the kills left, and a user's file that only looks like it.
    writeFileBytes(path(".transit.mod.zapis-velunor.kopia"), "the user's");
    os::setSaveFaults({.noUnnamedFiles = true});
    saveFileSafely(target, "last");
    os::setSaveFaults({});
    EXPECT_EQ(readFileBytes(target), "last");
    EXPECT_EQ(readFileBytes(path(".transit.mod.zapis-velunor.kopia")), "the user's");
    // Only a temporary killed before its first byte may stay, for a minute.
    for (const fs::directory_entry& entry : fs::directory_iterator(mDir)) {
        const fs::path name = entry.path().filename();
        if (name != "transit.mod" && name != ".transit.mod.zapis-velunor.kopia") {
            EXPECT_EQ(fs::file_size(entry.path()), 0u) << name;
        }
    }
}

// The name a save of `target` gives its temporaries: "." + the name +
// ".zapis-velunor." + the FNV-1a hash of the name in eight hex digits + "."
// + six letters or digits.
std::string temporaryName(const std::string& target, const std::string& letters) {
    std::uint32_t hash = 2166136261u;
    for (const char c : target)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    return "." + target + ".zapis-velunor." + hex + "." + letters;
}

std::string SaveSafety::writeTemporary(const std::string& target, const std::string& letters,
                                       std::string_view bytes) const {
    const std::string file = path(temporaryName(target, letters));
    writeFileBytes(file, bytes);
    return file;
}

TEST_F(SaveSafety, ASaveRemovesOnlyTheTemporariesOfItsTargetLeftByAKilledSave) {
    const std::string target = path("transit.mod");
    writeFileBytes(target, kEarlier);
    const std::string leftOver = writeTemporary("transit.mod", "Ab12Cd", "half a module");
    const std::string inUse = writeTemporary("transit.mod", "Ij56Kl", "a module being written");
    const std::string justMade = writeTemporary("transit.mod", "Mn78Op", "");
    const std::string otherTarget = writeTemporary("input.f05", "Qr90St", "another file's");
    const std::string linkedTwice = writeTemporary("transit.mod", "Uv12Wx", "a user's link");
    ASSERT_EQ(::link(linkedTwice.c_str(), path("kept").c_str()), 0);
    const std::string notOurs = writeTemporary("transit.mod", "too-long", "a user's");
    const int lock = ::open(inUse.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    saveFileSafely(target, "new");
    ::close(lock);

    EXPECT_EQ(readFileBytes(target), "new");
    EXPECT_FALSE(fs::exists(leftOver));
    // One in use is locked; an empty one of this minute may belong to a
    // save that has only just made it.
    for (const std::string& kept : {inUse, justMade, otherTarget, linkedTwice, notOurs})
        EXPECT_TRUE(fs::exists(kept)) << kept;
}

// A killed save leaves a temporary owned by the saving user or, where that
// user could give it away, by the target's owner. A file of that name
// belonging to anybody else (here in a shared sticky folder, where root's
// save could remove it) was made by somebody else and stays.
TEST_F(SaveSafety, ATemporaryOfAnotherUserIsNoLeftoverOfOurs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of three users need root";
    ::chmod(mDir.c_str(), 01777);
    const std::string target = path("transit.mod");
    writeFileBytes(target, kEarlier);
    ASSERT_EQ(::chown(target.c_str(), kNobodyUid, kNobodyGid), 0);
    const std::string saversOwn = writeTemporary("transit.mod", "Ab12Cd", "half a module");
    const std::string targetOwners = writeTemporary("transit.mod", "Ef34Gh", "half a module");
    const std::string anotherUsers = writeTemporary("transit.mod", "Ij56Kl", "another user's file");
    ASSERT_EQ(::chown(targetOwners.c_str(), kNobodyUid, kNobodyGid), 0);
    ASSERT_EQ(::chown(anotherUsers.c_str(), 4242, 4242), 0);

    saveFileSafely(target, "new");

    EXPECT_EQ(readFileBytes(target), "new");
    EXPECT_FALSE(fs::exists(saversOwn));
    EXPECT_FALSE(fs::exists(targetOwners));
    EXPECT_EQ(readFileBytes(anotherUsers), "another user's file");
}

// Files that are not regular files, as a file to load and as a save target.
enum class Kind { Fifo, Socket, NullDevice };

struct KindCase {
    const char* name;
    Kind kind;
    const char* loadError; // after "Cannot open file "<path>". "
    const char* saveError; // after "Cannot create file "<path>". "; nullptr: saved
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class NotARegularFile : public SaveSafety, public testing::WithParamInterface<KindCase> {
protected:
    // A hang fails the test instead of blocking the run.
    void SetUp() override {
        SaveSafety::SetUp();
        ::alarm(60);
    }
    void TearDown() override {
        ::alarm(0);
        if (mSocket >= 0)
            ::close(mSocket);
        SaveSafety::TearDown();
    }

    std::string make(Kind kind) {
        switch (kind) {
        case Kind::Fifo:
            EXPECT_EQ(::mkfifo(path("FT01.F85").c_str(), 0600), 0);
            return path("FT01.F85");
        case Kind::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = path("FT01.F85");
            name.copy(address.sun_path, sizeof address.sun_path - 1);
            mSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            EXPECT_EQ(::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            return name;
        }
        case Kind::NullDevice:
            return "/dev/null";
        }
        return {};
    }

    int mSocket = -1;
};

TEST_P(NotARegularFile, IsRefusedWithTheFileErrorWithoutWaiting) {
    const KindCase& c = GetParam();
    const std::string file = make(c.kind);
    LineList lines;
    lines.setText("kept");
    EXPECT_EQ(errorOf([&] { lines.loadFromFile(file); }),
              "Cannot open file \"" + file + "\". " + c.loadError);
    EXPECT_EQ(lines.text(), "kept");
    EXPECT_EQ(errorOf([&] { saveFileSafely(file, "bytes"); }),
              c.saveError ? "Cannot create file \"" + file + "\". " + c.saveError
                          : std::string("(no error)"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotARegularFile,
    testing::Values(
        KindCase{"Fifo", Kind::Fifo, "Operation not supported", "Operation not supported"},
        // One wording for every kind, a socket as well (which the system
        // itself would refuse with "No such device or address").
        KindCase{"Socket", Kind::Socket, "Operation not supported", "Operation not supported"},
        KindCase{"NullDevice", Kind::NullDevice, "Operation not supported", nullptr}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

} // namespace
