// The credentials file: only its owner may read it, two lines, and no error
// message ever shows what is in it.
#include "serve/mqtt/credentials_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace qv::serve::mqtt {
namespace {

TEST(CredentialsFile, ReadsUserAndPasswordFromAPrivateFile) {
    struct Case {
        std::string text;
        std::string user, password;
    };
    const std::vector<Case> cases{
        {"tower\nhunter2\n", "tower", "hunter2"},
        {"tower\nhunter2", "tower", "hunter2"},
        {"tower\r\nhunter2\r\n", "tower", "hunter2"},
        {"tower\n", "tower", ""},
        {"tower\n pass with spaces \n\n", "tower", " pass with spaces "},
    };
    test::TempDir dir;
    const auto path = (dir.Path() / "mqtt.cred").string();
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::trunc) << c.text;
        ::chmod(path.c_str(), 0600);
        const auto read = ReadCredentialsFile(path);
        ASSERT_TRUE(std::holds_alternative<Credentials>(read)) << std::get<std::string>(read);
        EXPECT_EQ(std::get<Credentials>(read).user, c.user);
        EXPECT_EQ(std::get<Credentials>(read).password, c.password);
    }
}

TEST(CredentialsFile, RefusedWithoutShowingTheSecret) {
    struct Case {
        std::string text;
        mode_t mode;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"tower\nhunter2\n", 0644, "chmod 600"},
        {"tower\nhunter2\n", 0640, "chmod 600"},
        {"tower\nhunter2\n", 0602, "chmod 600"},
        {"\nhunter2\n", 0600, "user name, is empty"},
        {"tower\nhunter2\nmore\n", 0600, "more than two lines"},
        {"tower\nhunter2" + std::string(5000, 'x'), 0600, "larger than"},
        {std::string("tower\nhun\0ter2\n", 15), 0600, "NUL"},
    };
    test::TempDir dir;
    const auto path = (dir.Path() / "mqtt.cred").string();
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::trunc) << c.text;
        ::chmod(path.c_str(), c.mode);
        const auto read = ReadCredentialsFile(path);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.reason;
        const std::string& error = std::get<std::string>(read);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
    const auto missing = ReadCredentialsFile((dir.Path() / "none").string());
    EXPECT_NE(std::get<std::string>(missing).find("No such file"), std::string::npos);
    const auto folder = ReadCredentialsFile(dir.Path().string());
    EXPECT_NE(std::get<std::string>(folder).find("not a regular file"), std::string::npos);
}

}  // namespace
}  // namespace qv::serve::mqtt
