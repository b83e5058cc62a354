/*
 * Fills the table of commit types, whose length is fixed here and in the header alike.
 */
#include "commit.h"

const std::array<CommitType, 8> CommitTypes = {{
    {"feat", "新的功能"},
    {"fix", "修补错误"},
    {"docs", "文档修改"},
    {"style", "格式变化"},
    {"refactor", "重构代码"},
    {"perf", "性能提高"},
    {"test", "测试用例"},
    {"chore", "构建变动"},
}};
