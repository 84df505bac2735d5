#include "cli/paths_report.h"

#include "cli/terminal_message.h"
#include "startup/file_probe.h"

namespace brisko {

namespace {

void Line(std::ostream& out, const char* what, const std::string& path, PathOrigin origin,
          bool there, const std::vector<std::string>& looked = {}) {
    Message line = Message(what).Text("\t").Path(path).Text("\t").Text(OriginText(origin));
    if (!there) {
        line.Text(", missing");
        for (std::size_t i = 1; i < looked.size(); ++i)
            line.Text(i == 1 ? "; also looked in " : ", ").Path(looked[i]);
    }
    out << TerminalText(line) << "\n";
}

}  // namespace

int ShowStartPaths(ResolvedStart start, std::ostream& out) {
    StartPaths& paths = start.paths;
    paths.mailDir = WithClosingSeparator(std::move(paths.mailDir), NativePathFlavour());
    const bool exe = FileExists(paths.clientExePath);
    const bool ini = FileExists(paths.clientIniPath);
    const bool mail = DirectoryExists(paths.mailDir);
    Line(out, "executable", paths.clientExePath, start.clientOrigin, exe);
    Line(out, "settings", paths.clientIniPath, start.settingsOrigin, ini, start.settingsLooked);
    Line(out, "mail", paths.mailDir, start.mailOrigin, mail);
    return exe && ini && mail ? 0 : 1;
}

void SayWhichSettings(const ResolvedStart& start, std::ostream& err) {
    if (start.settingsOrigin == PathOrigin::Given ||
        start.settingsOrigin == PathOrigin::BesideProgram)
        return;
    err << TerminalText(Message("brisko: using ")
                            .Path(start.paths.clientIniPath)
                            .Text(" (")
                            .Text(OriginText(start.settingsOrigin))
                            .Text(")"))
        << "\n";
}

}  // namespace brisko
