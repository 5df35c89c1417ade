// File associations: the desktop and mime files, the quoting of the program path, and the one-shot request.
#include "shell/fileassoc.h"

#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport.h"

namespace {

// Binary mode keeps the bytes as they are, which the icon's signature check needs. A file that
// cannot be opened gives an empty string rather than an error, so a comparison of two reads means
// something only once the content has been checked.
std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The path passes through two layers of escaping: inside the quotes a backslash goes before a
// quote, dollar, backtick or backslash, then each backslash is doubled for the desktop file's
// string value. So a quote becomes two backslashes and a quote, and one backslash becomes four. A
// percent sign is doubled instead, as a single one would start a field code such as %f. A path
// that cannot be written gives an empty value.
TEST(FileAssociations, ProgramPathIsQuotedAndEscaped) {
  struct Tcase {
    const char* program;
    const char* exec;  // the Exec value as it stands in the file
  };
  const Tcase cases[] = {
      {"/usr/bin/quilmar", "\"/usr/bin/quilmar\" --x %f"},
      {"/home/me/My Programs/quilmar", "\"/home/me/My Programs/quilmar\" --x %f"},
      {"/opt/a\"b/quilmar", "\"/opt/a\\\\\"b/quilmar\" --x %f"},
      {"/opt/$HOME/quilmar", "\"/opt/\\\\$HOME/quilmar\" --x %f"},
      {"/opt/a`b/quilmar", "\"/opt/a\\\\`b/quilmar\" --x %f"},
      {"/opt/a\\b/quilmar", "\"/opt/a\\\\\\\\b/quilmar\" --x %f"},
      {"/opt/100%/quilmar", "\"/opt/100%%/quilmar\" --x %f"},
      {"/opt/\xC3\xA0/quilmar", "\"/opt/\xC3\xA0/quilmar\" --x %f"},
      {"/opt/a\nb/quilmar", ""},
      {"/opt/\xE0/quilmar", ""},  // not UTF-8
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktopexec(c.program, "--x %f"), c.exec) << c.program;
}

TEST(FileAssociations, RegisteringTwiceGivesTheSameFiles) {
  QTemporaryDir dir;
  // The trailing slash matters: the paths below are made by plain concatenation.
  const std::string home = dir.path().toStdString() + "/share/";
  const std::string program = "/home/me/My Programs/quilmar";
  ASSERT_EQ(registerfiletypes(program, home, false), 0);
  const std::string mime = readfile(home + "mime/packages/quilmar.xml");
  const std::string situation = readfile(home + "applications/quilmar-situation.desktop");
  const std::string script = readfile(home + "applications/quilmar-script.desktop");
  const std::string launcher = readfile(home + "applications/quilmar.desktop");
  EXPECT_NE(mime.find("<glob pattern=\"*.vsit\"/>"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.sit\"/>"), std::string::npos);
  EXPECT_NE(mime.find("<match type=\"string\" offset=\"0\" value=\"SITUFILE\"/>"), std::string::npos);
  EXPECT_NE(mime.find("<match type=\"string\" offset=\"0\" value=\"SITUAZIONE\"/>"), std::string::npos);
  // The program in the application menu: shown, with its icon, started without arguments.
  EXPECT_NE(launcher.find("Name=Quilmar\n"), std::string::npos);
  // The line break straight after the closing quote proves that no argument follows.
  EXPECT_NE(launcher.find("Exec=\"/home/me/My Programs/quilmar\"\n"), std::string::npos);
  EXPECT_NE(launcher.find("Icon=quilmar\n"), std::string::npos);
  EXPECT_NE(launcher.find("Categories=Science;Astronomy;\n"), std::string::npos);
  EXPECT_EQ(launcher.find("NoDisplay"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.vscr\"/>"), std::string::npos);
  EXPECT_NE(mime.find("<comment>File situazione di Quilmar</comment>"), std::string::npos);
  EXPECT_NE(mime.find("<comment>Script di Quilmar</comment>"), std::string::npos);
  EXPECT_NE(situation.find("Exec=\"/home/me/My Programs/quilmar\" --activate --load_situation %f\n"), std::string::npos);
  EXPECT_NE(situation.find("MimeType=application/x-quilmar-situation;\n"), std::string::npos);
  EXPECT_NE(script.find("Exec=\"/home/me/My Programs/quilmar\" --activate --execute_script %f\n"), std::string::npos);
  EXPECT_NE(script.find("MimeType=application/x-quilmar-script;\n"), std::string::npos);
  // A user's own file beside ours is left alone; ours are rewritten to the same bytes.
  std::ofstream(home + "applications/other.desktop") << "[Desktop Entry]\n";
  // The second run finds its own files already in place. The searches above have shown that the
  // four texts are not empty, so the equalities below cannot pass on missing files.
  ASSERT_EQ(registerfiletypes(program, home, false), 0);
  EXPECT_EQ(readfile(home + "mime/packages/quilmar.xml"), mime);
  EXPECT_EQ(readfile(home + "applications/quilmar-situation.desktop"), situation);
  EXPECT_EQ(readfile(home + "applications/quilmar-script.desktop"), script);
  EXPECT_EQ(readfile(home + "applications/quilmar.desktop"), launcher);
  EXPECT_EQ(readfile(home + "applications/other.desktop"), "[Desktop Entry]\n");
  const std::string icon = home + "icons/hicolor/64x64/apps/quilmar.png";
  EXPECT_EQ(readfile(icon).substr(0, 8), "\x89PNG\r\n\x1a\n");
  // An icon that is missing or cannot be decoded loads as a null image of size 0 x 0 and fails
  // here.
  EXPECT_EQ(QImage(QString::fromStdString(icon)).size(), QSize(64, 64));
  std::size_t files = 0;
  // Directories add 0 and regular files 1.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) files += entry.is_regular_file();
  EXPECT_EQ(files, 8u);  // seven of ours and the user's one: no temporary file left
}

TEST(FileAssociations, UnwritablePathIsAFailureButNotACrash) {
  QTemporaryDir dir;
  const std::string home = dir.path().toStdString() + "/share/";
  // The line break in the path is one of the cases for which desktopexec gives an empty value.
  EXPECT_EQ(registerfiletypes("/opt/a\nb/quilmar", home, false), -1);
  // The mime types are still written.
  EXPECT_TRUE(std::filesystem::exists(home + "mime/packages/quilmar.xml"));
  EXPECT_FALSE(std::filesystem::exists(home + "applications/quilmar-situation.desktop"));
}

// Only a stored 1, as a number or as four bytes with the low byte first, runs the registration,
// and it is then set to 0 so that the next start does not repeat it. Any other value stays as it
// was, and a missing key is not created.
TEST(FileAssociations, MustAssociateRequest) {
  struct Tcase {
    const char* name;
    QVariant stored;  // invalid: missing
    bool registers;
    QVariant after;   // invalid: missing
  };
  const Tcase cases[] = {
      {"missing", QVariant(), false, QVariant()},
      {"zero", 0, false, 0},
      {"one", 1, true, 0},
      {"four bytes", QByteArray("\x01\x00\x00\x00", 4), true, 0},
      {"eight bytes", QByteArray(8, '\x01'), false, QByteArray(8, '\x01')},
      {"text", "abc", false, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.conf");
    {
      // The inner scope ends the QSettings object, which writes its changes to the file before the
      // next one opens it.
      QSettings s(path, QSettings::IniFormat);
      if (c.stored.isValid()) s.setValue("AppData/MustAssociate", c.stored);
    }
    bool registered = false;
    {
      QSettings s(path, QSettings::IniFormat);
      // The callback stands in for the real registration and only records that it was called.
      associateonrequest(s, [&] { registered = true; });
    }
    EXPECT_EQ(registered, c.registers);
    QSettings s(path, QSettings::IniFormat);
    const QVariant after = s.value("AppData/MustAssociate");
    // Checked apart from the value, because a missing key and an empty text both convert to an
    // empty string.
    EXPECT_EQ(after.isValid(), c.after.isValid());
    if (c.after.typeId() == QMetaType::QByteArray) {
      EXPECT_EQ(after.toByteArray(), c.after.toByteArray());
    } else if (c.after.isValid()) {
      // The INI format keeps numbers as text, so a stored 0 reads back as "0"; comparing as
      // strings makes the two equal.
      EXPECT_EQ(after.toString(), c.after.toString());
    }
  }
}

}  // namespace
