// Runs the window test classes; the status is the number that failed.
//   app_tests                          every class
//   app_tests BatchRunTest [options]   one class, with Qt Test's options
//                                      (e.g. a test function's name)
#include "AppTestSupport.h"

#include <QApplication>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const struct {
        const char* name;
        int (*run)(int, char**);
    } classes[] = {
        {"WindowLookTest", RunWindowLookTest},
        {"SettingsTest", RunSettingsTest},
        {"FolderChoiceTest", RunFolderChoiceTest},
        {"BatchRunTest", RunBatchRunTest},
        {"LanguageTest", RunLanguageTest},
        {"AboutBoxTest", RunAboutBoxTest},
        {"PreviewTest", RunPreviewTest},
        {"FolderDropTest", RunFolderDropTest},
        {"SessionEndTest", RunSessionEndTest},
    };
    for (const auto& c : classes) {
        if (argc > 1 && std::strcmp(argv[1], c.name) == 0) {
            argv[1] = argv[0];
            return c.run(argc - 1, argv + 1);
        }
    }
    int failed = 0;
    for (const auto& c : classes)
        failed += c.run(argc, argv) != 0;
    return failed;
}
