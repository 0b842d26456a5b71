// Feeds every stored input of a fuzz target to that target, compiled with the normal compiler:
//   lumivex_fuzz_replay <corpus folder> <target>   every file of <corpus folder>/<target>
//   lumivex_fuzz_replay <corpus folder>            checks that each target has inputs and each
//                                                  folder a target
// A fault ends the process, so the test that runs it fails and names the file on the line before.
#include "fuzz/FuzzTarget.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdio>

using lumivex::fuzz::Target;
using lumivex::fuzz::targets;

namespace {

int replay(const QDir& corpus, const Target& target) {
    const QDir folder(corpus.filePath(QString::fromLatin1(target.name)));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "%s: no inputs in %s\n", target.name, qPrintable(folder.path()));
        return 1;
    }
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read %s\n", target.name, qPrintable(file.fileName()));
            return 1;
        }
        std::fprintf(stderr, "%s: %s\n", target.name, qPrintable(name));
        target.entry(file.readAll());
    }
    std::fprintf(stderr, "%s: %lld inputs replayed\n", target.name, static_cast<long long>(files.size()));
    return 0;
}

int checkCatalogue(const QDir& corpus) {
    int problems = 0;
    QSet<QString> names;
    for (const Target& target : targets()) {
        names.insert(QString::fromLatin1(target.name));
        if (QDir(corpus.filePath(QString::fromLatin1(target.name))).entryList(QDir::Files).isEmpty()) {
            std::fprintf(stderr, "target %s has no stored inputs\n", target.name);
            ++problems;
        }
    }
    for (const QString& folder : corpus.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!names.contains(folder)) {
            std::fprintf(stderr, "corpus folder %s belongs to no target\n", qPrintable(folder));
            ++problems;
        }
    }
    return problems == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> [target]\n", argv[0]);
        return 2;
    }
    lumivex::fuzz::prepareProcess();
    const QDir corpus(QFile::decodeName(argv[1]));
    if (argc == 2) return checkCatalogue(corpus);
    for (const Target& target : targets())
        if (qstrcmp(target.name, argv[2]) == 0) return replay(corpus, target);
    std::fprintf(stderr, "no target %s\n", argv[2]);
    return 2;
}
