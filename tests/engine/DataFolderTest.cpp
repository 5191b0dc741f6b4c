// Where the user's files go when XDG_DATA_HOME, HOME or the user database's home folder cannot
// be used, what the player is told, and that nothing is ever made in the current folder.
#include "engine/DataFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/AnotherUser.h"
#include "support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

// The user database as a test sets it.
DataFolder::Account databaseAccount;
DataFolder::Account lookUpTestDatabase() { return databaseAccount; }

// None of the variables the data folder reads is set, the user database gives "kate" the home
// folder database-home, and the current folder is the empty folder "here".
class DataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directory(root / "here");
    fs::create_directory(root / "database-home");
    std::ofstream(root / "file") << "not a folder";
    databaseAccount = {true, "kate", root / "database-home"};
    DataFolder::setUserDatabaseForTests(lookUpTestDatabase);
    here.emplace(root / "here");
  }
  void TearDown() override {
    here.reset();
    EXPECT_TRUE(fs::is_empty(root / "here")) << "something was made in the current folder";
    DataFolder::setUserDatabaseForTests(nullptr);
  }
  static std::string dataFolderUnder(const std::string& base) { return base + "/Vantreel/QZ5/3.72/"; }

  TempFolder root;
  ScopedEnvironment noOverride{"U3_APP_DATA_PATH", std::nullopt};
  ScopedEnvironment noDataHome{"XDG_DATA_HOME", std::nullopt};
  ScopedEnvironment noHome{"HOME", std::nullopt};
  std::optional<ScopedCurrentDirectory> here;
};

struct HomeCase {
  const char* what;
  std::optional<std::string> value;  // relative to the test's folder when it starts with '~'
  std::string said;                  // what the note says of it
};

std::string resolve(const TempFolder& root, const std::optional<std::string>& value) {
  if (!value || value->empty() || (*value)[0] != '~') return value.value_or("");
  return root.path() + value->substr(1);
}

}  // namespace

// Without a usable HOME the files go under the home folder that the user database gives, and the
// note for the log and standard error says why and where.
TEST_F(DataFolderTest, HomeThatCannotBeUsedGivesWayToTheUserDatabasesHome) {
  const HomeCase cases[] = {
      {"unset", std::nullopt, "HOME is not set"},
      {"empty", "", "HOME is empty"},
      {"a file", "~/file", "is not a folder"},
      {"relative", ".", "'.' is not an absolute path"},
      {"missing", "~/gone", "does not exist"},
      {"holding a file where .local is", "~/dotlocal-file",
       "has '" + root / "dotlocal-file/.local/share" + "', which cannot be made ("},
  };
  fs::create_directory(root / "dotlocal-file");
  std::ofstream(root / "dotlocal-file/.local") << "a file";
  const std::string expected = dataFolderUnder(root / "database-home/.local/share");
  for (const HomeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment value("HOME", c.value ? std::optional<std::string>(resolve(root, c.value)) : std::nullopt);
    const DataFolder place = DataFolder::find();
    ASSERT_TRUE(place.found()) << place.whereLooked();
    EXPECT_EQ(place.folder(), expected);
    EXPECT_EQ(getAppDataPath(true), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    const std::string note = place.passedOverNote();
    EXPECT_NE(note.find(c.said), std::string::npos) << note;
    EXPECT_NE(note.find("the game keeps your files in '" + expected + "' (the home folder '" +
                        root / "database-home" + "' of user 'kate' in the user database)."),
              std::string::npos)
        << note;
    EXPECT_FALSE(fs::exists(root / "gone")) << "a home is never made";
  }
}

// An XDG_DATA_HOME that cannot be used (relative, a file, under a file) is passed over for
// ~/.local/share, and the note names it.
TEST_F(DataFolderTest, UnusableXdgDataHomeGivesWayToTheHomeFolder) {
  fs::create_directory(root / "home");
  ScopedEnvironment homeValue("HOME", root / "home");
  const HomeCase cases[] = {
      {"relative", "share", "XDG_DATA_HOME 'share' is not an absolute path"},
      {"a file", "~/file", "XDG_DATA_HOME '" + root / "file" + "' is not a folder"},
      {"under a file", "~/file/share", "XDG_DATA_HOME '" + root / "file/share" + "' cannot be made ("},
  };
  const std::string expected = dataFolderUnder(root / "home/.local/share");
  for (const HomeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment value("XDG_DATA_HOME", resolve(root, c.value));
    const DataFolder place = DataFolder::find();
    ASSERT_TRUE(place.found()) << place.whereLooked();
    EXPECT_EQ(place.folder(), expected);
    EXPECT_EQ(getCommonAppDataFolder(), root / "home/.local/share");
    EXPECT_NE(place.passedOverNote().find(c.said), std::string::npos) << place.passedOverNote();
  }
  ScopedEnvironment usable("XDG_DATA_HOME", root / "share/");
  const DataFolder place = DataFolder::find();
  EXPECT_EQ(place.folder(), dataFolderUnder(root / "share")) << "a usable one is made and taken";
  EXPECT_EQ(place.passedOverNote(), "");
}

// A HOME that this user may not write to (run as nobody; root writes anywhere) gives way too.
TEST_F(DataFolderTest, HomeThatCannotBeWrittenGivesWayToTheUserDatabasesHome) {
  fs::create_directory(root / "home");  // root's, 0755
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::permissions(root / "database-home", fs::perms::all);
  ScopedEnvironment homeValue("HOME", root / "home");
  const std::string expected = dataFolderUnder(root / "database-home/.local/share");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const DataFolder place = DataFolder::find();
    const std::string note = place.passedOverNote();
    const bool ok = place.found() && place.folder() == expected &&
                    note.find("HOME '" + root / "home" + "' has '" + root / "home/.local/share" +
                              "', which cannot be made (") != std::string::npos;
    if (!ok) std::fprintf(stderr, "%s%s\n", place.whereLooked().c_str(), note.c_str());
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(fs::is_directory(expected));
  EXPECT_FALSE(fs::exists(root / "home/.local"));
}

// Where neither HOME nor the user database gives a usable folder there is no data folder: the
// places are listed for the player, and the folder the game would write to is one where every
// write fails (never the current folder).
TEST_F(DataFolderTest, NoUsableHomeAtAllMeansNoDataFolder) {
  struct Case {
    const char* what;
    DataFolder::Account account;
    const char* said;
  };
  const Case cases[] = {
      {"a home that does not exist", {true, "nobody", root / "nonexistent"},
       "' of user 'nobody' in the user database does not exist"},
      {"a home that is a file", {true, "nobody", root / "file"}, "' of user 'nobody' in the user database is not a folder"},
      {"no entry", {false, "", ""}, "the user database has no entry for user id "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    databaseAccount = c.account;
    DataFolder::setUserDatabaseForTests(lookUpTestDatabase);  // forgets the answer kept for this environment
    const DataFolder place = DataFolder::find();
    EXPECT_FALSE(place.found());
    EXPECT_EQ(place.passedOverNote(), "");
    const std::string looked = place.whereLooked();
    EXPECT_NE(looked.find("  HOME is not set\n"), std::string::npos) << looked;
    EXPECT_NE(looked.find(c.said), std::string::npos) << looked;
    const std::string folder = getAppDataPath(true);
    ASSERT_EQ(folder.front(), '/') << folder;
    EXPECT_FALSE(fs::exists(folder)) << folder;
    std::ofstream(folder + "QZ5.cfg") << "x";
    EXPECT_FALSE(fs::exists(folder + "QZ5.cfg")) << "nothing can be written there";
  }
  EXPECT_FALSE(fs::exists(root / "nonexistent"));
}

// U3_APP_DATA_PATH is the only place while it is set: a usable home does not stand in for it.
TEST_F(DataFolderTest, OverrideIsTheOnlyPlaceEvenWithAUsableHome) {
  fs::create_directory(root / "home");
  ScopedEnvironment homeValue("HOME", root / "home");
  fs::create_directory(root / "u3");
  {
    ScopedEnvironment value("U3_APP_DATA_PATH", root / "u3/");
    const DataFolder place = DataFolder::find();
    EXPECT_TRUE(place.found());
    EXPECT_EQ(place.folder(), root / "u3/3.72/");
    EXPECT_TRUE(fs::is_directory(root / "u3/3.72"));
  }
  const HomeCase cases[] = {
      {"missing", "~/u3-gone", "' does not exist"},
      {"a file", "~/file", "' is not a folder"},
      {"relative", "u3", "U3_APP_DATA_PATH 'u3' is not an absolute path"},
  };
  for (const HomeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment value("U3_APP_DATA_PATH", resolve(root, c.value));
    const DataFolder place = DataFolder::find();
    EXPECT_FALSE(place.found());
    ASSERT_EQ(place.places.size(), 1u);
    EXPECT_NE(place.whereLooked().find(c.said), std::string::npos) << place.whereLooked();
  }
  EXPECT_FALSE(fs::exists(root / "u3-gone"));
  EXPECT_FALSE(fs::exists(root / "home/.local"));
}

// One run keeps one data folder: the answer holds while the environment is the same (a folder
// that went is made again, one that cannot be made any more is not swapped for another), and is
// looked for again when the environment changes.
TEST_F(DataFolderTest, TheFolderTakenIsKeptWhileTheEnvironmentStays) {
  fs::create_directory(root / "home");
  ScopedEnvironment homeValue("HOME", root / "home");
  const std::string taken = dataFolderUnder(root / "home/.local/share");
  ASSERT_EQ(getAppDataPath(true), taken);
  fs::remove_all(root / "home/.local/share/Vantreel");
  EXPECT_EQ(getAppDataPath(true), taken);
  EXPECT_TRUE(fs::is_directory(taken)) << "made again";
  fs::remove_all(root / "home/.local");
  std::ofstream(root / "home/.local") << "a file";
  EXPECT_EQ(getAppDataPath(true), taken) << "not the user database's home in the middle of a run";
  ScopedEnvironment usable("XDG_DATA_HOME", root / "share");
  EXPECT_EQ(getAppDataPath(true), dataFolderUnder(root / "share")) << "a new environment, a new look";
}

namespace {
mode_t rightsOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// An absolute path of exactly `length` bytes under `path`, in parts a folder name can have.
std::string pathOfLength(std::string path, size_t length) {
  while (length - path.size() > 250) path += "/" + std::string(200, 'd');
  return path + "/" + std::string(length - path.size() - 1, 'e');
}
}  // namespace

// The folders the game makes keep the rights the umask leaves: the data folder lies in the
// player's own home, so under umask 022 no other user may write there. A folder that exists
// already keeps its own rights.
TEST_F(DataFolderTest, FoldersMadeFollowTheUmaskAndOldOnesAreLeftAsTheyAre) {
  const mode_t masks[] = {022, 077, 002};
  for (const mode_t mask : masks) {
    SCOPED_TRACE(mask);
    const std::string home = root / ("home" + std::to_string(mask));
    fs::create_directories(home + "/.local/share/Vantreel");
    chmod((home + "/.local/share/Vantreel").c_str(), 0750);
    ScopedEnvironment homeValue("HOME", home);
    {
      ScopedUmask scoped(mask);
      ASSERT_TRUE(DataFolder::find().found());
    }
    for (const char* made : {"/.local/share/Vantreel/QZ5", "/.local/share/Vantreel/QZ5/3.72"})
      EXPECT_EQ(rightsOf(home + made), 0777 & ~mask) << made;
    EXPECT_EQ(rightsOf(home + "/.local/share/Vantreel"), 0750u) << "an existing folder is left as it is";
  }
  ScopedUmask scoped(022);
  ScopedEnvironment value("U3_APP_DATA_PATH", root.path());
  ASSERT_TRUE(DataFolder::find().found());
  EXPECT_EQ(rightsOf(root / "3.72"), 0755u);
}

// A home whose path leaves no room for the game's file names is passed over like any unusable
// home, before anything is made under it; one that leaves just room is taken, and the longest
// name fits there.
TEST_F(DataFolderTest, HomeTooLongForTheGamesFileNamesGivesWayToTheUserDatabasesHome) {
  const std::string tail = "/.local/share/Vantreel/QZ5/3.72/";
  const size_t longest = PATH_MAX - 1 - DataFolder::kLongestFileName - tail.size();
  for (const size_t length : {longest + 1, size_t(PATH_MAX) - tail.size() - 4}) {
    SCOPED_TRACE(length);
    const std::string home = pathOfLength(root / "long", length);
    fs::create_directories(home);
    ScopedEnvironment homeValue("HOME", home);
    const DataFolder place = DataFolder::find();
    ASSERT_TRUE(place.found()) << place.whereLooked();
    EXPECT_EQ(place.folder(), dataFolderUnder(root / "database-home/.local/share"));
    EXPECT_NE(place.passedOverNote().find("', which is too long a path for the game's files (" +
                                          std::to_string(length + tail.size()) + " bytes; at most " +
                                          std::to_string(longest + tail.size()) + ")"),
              std::string::npos)
        << place.passedOverNote();
    EXPECT_FALSE(fs::exists(home + "/.local"));
    fs::remove_all(root / "long");
  }
  const std::string home = pathOfLength(root / "long", longest);
  fs::create_directories(home);
  ScopedEnvironment homeValue("HOME", home);
  const DataFolder place = DataFolder::find();
  ASSERT_EQ(place.folder(), home + tail) << place.whereLooked();
  const std::string file = place.folder() + std::string(DataFolder::kLongestFileName, 'f');
  EXPECT_TRUE(std::ofstream(file).good()) << "the longest name fits";
  EXPECT_EQ(file.size(), size_t(PATH_MAX) - 1);
}

// Looking without making (a stop request) finds the folder a start would take, passing over the
// same places, and makes nothing on the way: not the data folder, not its parents, not
// ~/.local/share.
TEST_F(DataFolderTest, LookingWithoutMakingFindsWhatAStartWouldTakeAndMakesNothing) {
  fs::create_directory(root / "home");
  fs::create_directories(root / "u3");
  fs::create_directories(root / "made/Vantreel");
  std::ofstream(root / "made/Vantreel/QZ5") << "a file where a folder goes";
  const std::string databaseFolder = dataFolderUnder(root / "database-home/.local/share");
  struct Case {
    const char* what;
    const char* variable;
    std::string value;
    std::string folder;  // "" when none is found
    std::string said;    // in whereLooked
    size_t missing;      // folders a start makes (the cases before it made theirs)
  } cases[] = {
      {"a new home", "HOME", root / "home", dataFolderUnder(root / "home/.local/share"), "usable", 5},
      {"an unusable home", "HOME", root / "file", databaseFolder, "is not a folder", 5},
      {"U3_APP_DATA_PATH", "U3_APP_DATA_PATH", root / "u3", root / "u3/3.72/", "usable", 1},
      {"U3_APP_DATA_PATH that is missing", "U3_APP_DATA_PATH", root / "missing", "", "does not exist", 0},
      {"a file in the way", "XDG_DATA_HOME", root / "made", databaseFolder, "cannot be made (Not a directory)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment value(c.variable, c.value);
    const auto before = std::distance(fs::recursive_directory_iterator(root.path()), {});
    const DataFolder looked = DataFolder::lookWithoutMaking();
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root.path()), {}), before) << "something was made";
    EXPECT_NE(looked.whereLooked().find(c.said), std::string::npos) << looked.whereLooked();
    EXPECT_EQ(looked.found(), !c.folder.empty()) << looked.whereLooked();
    EXPECT_EQ(looked.found() ? looked.folder() : "", c.folder);
    const std::vector<std::string> missing = looked.missingFolders();
    EXPECT_EQ(missing.size(), c.missing);
    EXPECT_EQ(missing.empty() ? c.folder : missing.front() + "/", c.folder) << "deepest first";
    const DataFolder found = DataFolder::find();
    EXPECT_EQ(found.found() ? found.folder() : "", c.folder) << "a start takes the same place";
    for (const std::string& folder : missing) EXPECT_TRUE(fs::is_directory(folder)) << folder << " made by the start";
  }
}
