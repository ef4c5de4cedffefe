// Writes qvusb-ctl's bash completion to stdout. It runs at build time, so the
// words it offers come from the same tables the program checks against.
#include <cstdio>
#include <string>
#include <string_view>

#include "device/pattern_words.h"
#include "device/pitch_table.h"

namespace {

// The script is a raw string, so bash sees it as written once main has filled the @ markers. The
// words of `commands` and the option names are spelled out here, not taken from a table, so a new
// command or option has to be added by hand, in the case lists too. `after` counts the words since
// the last command word: for "light red " it is 1, so the light patterns are offered.
constexpr std::string_view kScript =
    R"(# bash completion for qvusb-ctl                           -*- shell-script -*-
# Made at build time from the program's own word tables.

_qvusb_ctl() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="status light buzzer reset"
    local units="@UNITS@"
    local light_patterns="@LIGHT_PATTERNS@"
    local buzzer_patterns="@BUZZER_PATTERNS@"
    local counts="@COUNTS@"
    local pitches="@PITCHES@"

    # The command the word belongs to, and how many words of it come before.
    local i command="" after=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            status | light | buzzer | reset)
                command=${COMP_WORDS[i]}
                after=0
                ;;
            *) after=$((after + 1)) ;;
        esac
    done

    local words
    case $prev in
        --count) words=$counts ;;
        --pitch-a | --pitch-b) words=$pitches ;;
        *)
            case $command in
                "") words="--help --version --quiet $commands" ;;
                light)
                    case $after in
                        0) words=$units ;;
                        1) words=$light_patterns ;;
                        *) words=$commands ;;
                    esac
                    ;;
                buzzer)
                    if ((after == 0)); then
                        words=$buzzer_patterns
                    else
                        words="--count --pitch-a --pitch-b $commands"
                    fi
                    ;;
                *) words=$commands ;;
            esac
            ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}
complete -F _qvusb_ctl qvusb-ctl
)";

// Takes a table whose elements are the words themselves; PatternWords does the same for rows that
// carry a word beside a code.
template <typename Words>
std::string Spaced(const Words& words) {
    std::string text;
    for (const auto& word : words) {
        // The separator is empty before the first word, so the list has no leading space: "red
        // yellow green".
        text += (text.empty() ? "" : " ") + std::string(word);
    }
    return text;
}

// Expects each row to have a `word` member and ignores its code.
template <typename Table>
std::string PatternWords(const Table& table) {
    std::string text;
    for (const auto& row : table) {
        text += (text.empty() ? "" : " ") + std::string(row.word);
    }
    return text;
}

// Both ends are included, because 0 is a count the user may ask for; a maximum of 3 would give "0
// 1 2 3".
std::string Counts() {
    std::string text;
    for (int count = 0; count <= qv::kMaxBuzzerCount; ++count) {
        text += (text.empty() ? "" : " ") + std::to_string(count);
    }
    return text;
}

// The frequencies as the table labels them, without the unit, then the words.
std::string Pitches() {
    std::string text;
    for (const qv::PitchRow& row : qv::kPitchTable) {
        // Rows without a positive frequency are left out here; "off" and "default" are added by
        // hand below.
        if (row.hz > 0.0) {
            // Drops the label's last two characters, so every label with a frequency must end in a
            // two-character unit. The space after each number also parts the last one from "off".
            text += std::string(row.label.substr(0, row.label.size() - 2)) + " ";
        }
    }
    return text + "off default";
}

// Fills the first occurrence only, and a marker that is not found leaves the text unchanged
// without any report. The markers in kScript and in main must therefore match letter for letter.
void Replace(std::string& text, std::string_view marker, const std::string& value) {
    const auto at = text.find(marker);
    if (at != std::string::npos) {
        text.replace(at, marker.size(), value);
    }
}

}  // namespace

int main() {
    std::string script(kScript);
    Replace(script, "@UNITS@", Spaced(qv::kColorWords));
    Replace(script, "@LIGHT_PATTERNS@", PatternWords(qv::kLightPatterns));
    Replace(script, "@BUZZER_PATTERNS@", PatternWords(qv::kBuzzerPatterns));
    Replace(script, "@COUNTS@", Counts());
    Replace(script, "@PITCHES@", Pitches());
    // fputs may only fill the buffer, so the flush is checked as well; a failed write gives exit
    // code 1, which a build step can notice.
    return std::fputs(script.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
