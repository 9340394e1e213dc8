// The file pseudo-slave of the register link: reads from the register list,
// writes to the output file, and never a serial port.
#include "device/register_link.h"
#include "tests/support/printers.h"
#include "tests/support/scripted_operator.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik;
using pravik::testing::ScriptedOperator;

namespace {

class PseudoSlave : public ::testing::Test {
  protected:
    ScriptedOperator m_op;
    RegisterLink m_link{m_op};
};

TEST_F(PseudoSlave, ReadTakesLaterDuplicatesAndKeepsMissingWords)
{
    m_link.registerList() = {{44, 1}, {40, 0x0334}, {44, 2}, {45, 7}};
    std::uint16_t words[2] = {0xAAAA, 0xBBBB};
    EXPECT_EQ(m_link.ReadRegisters(FILE_PSEUDO_SLAVE, 44, 2, words), LinkOk);
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], 7);
    EXPECT_TRUE(m_op.errors.isEmpty()) << m_op.errors.join(QLatin1Char('|')).toStdString();

    // Only 40 of 40..41 is there: the second word keeps its value, one message, still LinkOk.
    words[1] = 0xBBBB;
    EXPECT_EQ(m_link.ReadRegisters(FILE_PSEUDO_SLAVE, 40, 2, words), LinkOk);
    EXPECT_EQ(words[0], 0x0334);
    EXPECT_EQ(words[1], 0xBBBB);
    EXPECT_EQ(m_op.errors, QStringList{QStringLiteral("Expected parameter not found (0x0028,2)")});
    // The same as a value: what the file lacked, from where and how much.
    ASSERT_TRUE(m_op.lastFailure());
    EXPECT_EQ(m_op.lastFailure()->id, eiParameterMissing);
    EXPECT_EQ(m_op.lastFailure()->firstRegister, std::optional<std::uint16_t>(40));
    EXPECT_EQ(m_op.lastFailure()->registerCount, std::optional<int>(2));
    EXPECT_EQ(m_op.lastFailure()->message(), m_op.errors.last());
}

TEST_F(PseudoSlave, DuplicatesCountAsMatchesSoAShortBlockCanPass)
{
    // Register 48 twice and 49 missing: two matches for two words, no message.
    m_link.registerList() = {{48, 1}, {48, 3}};
    std::uint16_t words[2] = {0, 0x1111};
    EXPECT_EQ(m_link.ReadRegisters(FILE_PSEUDO_SLAVE, 48, 2, words), LinkOk);
    EXPECT_EQ(words[0], 3);
    EXPECT_EQ(words[1], 0x1111);
    EXPECT_TRUE(m_op.errors.isEmpty());

    // Empty list, register 0xFFF7 and a block crossing 0xFFFF: nothing wraps to 0.
    m_link.registerList() = {{0, 5}};
    EXPECT_EQ(m_link.ReadRegisters(FILE_PSEUDO_SLAVE, 0xFFFF, 2, words), LinkOk);
    EXPECT_EQ(words[1], 0x1111);
    EXPECT_EQ(m_op.errors.last(), QStringLiteral("Expected parameter not found (0xFFFF,2)"));
    EXPECT_EQ(m_link.ReadRegisters(FILE_PSEUDO_SLAVE, 0x30, 1, words), LinkOk);
    EXPECT_EQ(m_op.errors.last(), QStringLiteral("Expected parameter not found (0x0030,1)"));
    EXPECT_EQ(m_op.errors.size(), 2);
}

TEST_F(PseudoSlave, WritesAppendLittleEndianRecordsWrappingAtFFFF)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    m_link.setOutputFile(&file);
    EXPECT_EQ(m_link.WriteRegister(FILE_PSEUDO_SLAVE, 0, 0), LinkOk);
    const std::uint16_t words[3] = {0x1234, 0xABCD, 0x0001};
    EXPECT_EQ(m_link.WriteRegisters(FILE_PSEUDO_SLAVE, 0xFFFE, 3, words), LinkOk);
    const QByteArray expected = QByteArray::fromHex("00000000"
                                                    "feff3412"
                                                    "ffffcdab"
                                                    "00000100");
    EXPECT_EQ(file.data().toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_TRUE(m_op.events.isEmpty());
}

TEST_F(PseudoSlave, AFailedRecordWriteRaisesAndNoPortIsNeeded)
{
    // A file that cannot be written (opened read-only) and no file at all.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("conf.dlc")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    m_link.setOutputFile(&file);
    EXPECT_THROW(static_cast<void>(m_link.WriteRegister(FILE_PSEUDO_SLAVE, 17, 1)), OutputFileError);
    const std::uint16_t words[2] = {1, 2};
    EXPECT_THROW(static_cast<void>(m_link.WriteRegisters(FILE_PSEUDO_SLAVE, 17, 2, words)), OutputFileError);
    m_link.setOutputFile(nullptr);
    EXPECT_THROW(static_cast<void>(m_link.WriteRegister(FILE_PSEUDO_SLAVE, 17, 1)), OutputFileError);

    // The slave test is on the low 16 bits, and none of this opened a port.
    EXPECT_FALSE(m_link.isOpen());
    EXPECT_TRUE(m_op.events.isEmpty());
}

}  // namespace
