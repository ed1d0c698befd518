// SPDX-License-Identifier: GPL-3.0-or-later
#include "StudyIdentity.h"

// Looks each name up in both lists, the first list's names and then the second's, so an option
// that only one list has still shows, as "--runs 8, not no --runs". Order alone makes no
// difference.
std::string FirstDifference(const OptionList& first, const OptionList& second)
{
    const auto text = [](const OptionList& list, const std::string& name) {
        for (const auto& [option, value] : list) {
            if (option == name) {
                std::string given = option;
                if (!value.empty())
                    given += " " + value;
                return given;
            }
        }
        return "no " + name;
    };
    for (const OptionList* list : {&first, &second}) {
        for (const auto& [name, value] : *list) {
            if (text(first, name) != text(second, name))
                return text(first, name) + ", not " + text(second, name);
        }
    }
    return {};
}
