// SPDX-License-Identifier: GPL-3.0-or-later
#include "StudyIdentity.h"

#include "SweepValues.h"

OptionList ExperimentOptions(const Experiment& e)
{
    OptionList options {{"--timelines", ValuesText(e.timelines)}, {"--range", ValuesText(e.range)},
        {"--ticks", ValuesText(e.ticks)}, {"--generations", ValuesText(e.generations)},
        {"--runs", std::to_string(e.runs)}};
    // The limit on runs is listed only with the stopping rule, so without one two experiments that
    // differ only in maxRuns compare as the same.
    if (e.untilHalfWidth) {
        options.emplace_back("--until-halfwidth", NumberText(*e.untilHalfWidth));
        options.emplace_back("--max-runs", std::to_string(e.maxRuns));
    }
    // Just one of the two seeds is listed; a generator seed takes the place of the ordinary one.
    if (e.generatorSeed)
        options.emplace_back("--generator-seed", std::to_string(*e.generatorSeed));
    else
        options.emplace_back("--seed", std::to_string(e.seed));
    if (e.shard)
        options.emplace_back(
            "--shard", std::to_string(e.shard->index) + "/" + std::to_string(e.shard->count));
    return options;
}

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
        // An option that is absent still yields a text, so it differs from one that is present.
        return "no " + name;
    };
    // Going through the second list as well finds options that only it has: with no shard in the
    // first, the result is "no --shard, not --shard 2/4".
    for (const OptionList* list : {&first, &second}) {
        for (const auto& [name, value] : *list) {
            if (text(first, name) != text(second, name))
                return text(first, name) + ", not " + text(second, name);
        }
    }
    return {};
}
