#!/usr/bin/python3
"""The text of every element of XML files as lxml reads them, with blanks
pruned by the loader's rule of indentation: a run of blanks between the
children of an element goes only where the element holds no other text, has
other children (elements, comments, instructions), is not under
xml:space="preserve" and is not declared mixed, ANY or EMPTY.

Usage: element_text_reference.py LIST OUTPUT
LIST holds one path a line. OUTPUT gets, for each path, "FILE <path>" and
then "E <name> <text as UTF-8 in hex>" for each element in document order,
or "SKIP <path>" when lxml does not read it.
"""
import re
import sys

from lxml import etree

SPACE = "{http://www.w3.org/XML/1998/namespace}space"
BLANKS = " \t\n\r"

# Blanks that lxml hands over like written ones, while the loader takes them
# for content: a character reference, a CDATA section, an entity's text. A
# file holding one is left out rather than judged wrongly.
UNTOLD = re.compile(rb"&#(x0*(20|9|a|d)|0*(32|9|10|13));|<!\[CDATA\[[ \t\r\n]*\]\]>|<!ENTITY",
                    re.IGNORECASE)


def declared_text_content(tree):
    names = set()
    dtd = tree.docinfo.internalDTD
    if dtd is None:
        return names
    for declaration in dtd.iterelements():
        if declaration.type in ("mixed", "any", "empty"):
            prefix = declaration.prefix
            names.add(prefix + ":" + declaration.name if prefix else declaration.name)
    return names


def qualified(element):
    local = etree.QName(element).localname
    return element.prefix + ":" + local if element.prefix else local


def element_texts(tree):
    declared = declared_text_content(tree)
    out = []
    preserved = {}

    def preserve_of(element):
        value = element.get(SPACE)
        if value == "preserve":
            return True
        if value == "default":
            return False
        parent = element.getparent()
        return preserved.get(parent, False) if parent is not None else False

    for element in tree.getroot().iter(tag=etree.Element):
        preserve = preserve_of(element)
        preserved[element] = preserve
        pieces = [element.text or ""] + [child.tail or "" for child in element]
        text = "".join(pieces)
        other_text = any(piece.strip(BLANKS) for piece in pieces)
        markup = len(element) > 0
        name = qualified(element)
        if markup and not other_text and not preserve and name not in declared:
            text = ""
        out.append((name, text))
    return out


def main():
    paths = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8")]
    parser = etree.XMLParser(resolve_entities=True, no_network=True, load_dtd=False,
                             remove_blank_text=False, huge_tree=False)
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        for path in paths:
            try:
                with open(path, "rb") as raw:
                    if UNTOLD.search(raw.read()):
                        raise ValueError("blanks whose writing lxml does not tell")
                tree = etree.parse(path, parser)
                texts = element_texts(tree)
            except Exception:  # not read: the comparison leaves it out
                out.write("SKIP " + path + "\n")
                continue
            out.write("FILE " + path + "\n")
            for name, text in texts:
                out.write("E " + name + " " + text.encode("utf-8").hex() + "\n")


if __name__ == "__main__":
    main()
