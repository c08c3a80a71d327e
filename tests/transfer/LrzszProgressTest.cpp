// lrzsz's progress as sz -vv and rz -vv write it on their standard error (carriage returns
// between the updates), read into bytes, size and name.

#include "LrzszRunnerUnit.h"

#include <gtest/gtest.h>

TEST(LrzszProgress, ReadsTheLatestCountOfSzAndRz) {
    struct TCase {
        const char* Text;
        bool Found;
        int64_t Done, Size;
        const char* Name;
    } Cases[] = {
        {"Sending: z.bin\r\nBytes Sent:   1024/ 300000   BPS:2829359  ETA 00:00  \r"
         "Bytes Sent:  17408/ 300000   BPS:36801635 ETA 00:00  ",
         true, 17408, 300000, "z.bin"},
        {"rz waiting to receive.\r\nReceiving: fw.bin\r\n\r\nBytes received:    1024/ 300000   "
         "BPS:4210752 ETA 00:00  \rBytes received:   10240/ 300000   BPS:33346019 ETA 00:00  ",
         true, 10240, 300000, "fw.bin"},
        {"rz waiting to receive.", false, 0, 0, ""},
    };
    for (const auto& Case : Cases) {
        int64_t Done = 0, Size = 0;
        QString Name;
        EXPECT_EQ(TLrzszRunner::ParseProgress(QString::fromLatin1(Case.Text), Done, Size, Name),
                  Case.Found)
            << Case.Text;
        EXPECT_EQ(Done, Case.Done);
        EXPECT_EQ(Size, Case.Size);
        EXPECT_EQ(Name.toStdString(), Case.Name);
    }
}
