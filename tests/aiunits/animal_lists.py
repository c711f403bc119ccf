"""Reference for the level's animal lists, read with configparser from the level file.

usage: animal_lists.py <level file>

Prints one line per placement record in use: "place <record> <definition> <count> <x1> <y1> <x2> <y2>",
where count is how many animals the record places (0 when it is skipped: an area that is not
exactly four integers, or a spread of 0 or less on either axis). Then "total <n>".
"""
import configparser
import sys


def typed(text):
    """The ini manager's typed values: "<int> 3", "<float> 0.5", "<string> \"a\""."""
    tag, _, value = text.strip().partition(" ")
    value = value.strip()
    if tag == "<int>":
        return int(value)
    if tag == "<float>":
        return float(value)
    if tag == "<string>":
        return value.strip('"')
    raise ValueError(text)


def main():
    parser = configparser.ConfigParser(interpolation=None, inline_comment_prefixes=None)
    parser.optionxform = str  # keys keep their case
    with open(sys.argv[1], encoding="latin-1") as f:
        parser.read_string(f.read())
    animals = {k: typed(v) for k, v in parser["ANIMALS"].items()} if parser.has_section("ANIMALS") else {}
    places = {k: typed(v) for k, v in parser["ANIMAL_PLACEMENT"].items()} if parser.has_section(
        "ANIMAL_PLACEMENT") else {}
    total = animals.get("totalinlevel", 0)
    for record in range(5):
        if not places.get("use%d" % record, 0):
            continue
        definition = places.get("type%d" % record, 0)
        proportion = animals.get("typeproportion%d" % definition, 0.0)
        n = int(total * proportion)
        count = int(n * places.get("proportion%d" % record, 0.0))
        parts = places.get("randomarea%d" % record, "").split(",")
        try:
            area = [int(p.strip(), 10) for p in parts]
        except ValueError:
            area = []
        if len(area) != 4 or area[2] - area[0] <= 0 or area[3] - area[1] <= 0:
            count, area = 0, [0, 0, 0, 0]
        print("place %d %d %d %d %d %d %d" % (record, definition, count, *area))
    print("total %d" % total)


if __name__ == "__main__":
    main()
