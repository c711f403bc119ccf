#!/usr/bin/env python3
"""A model of event delivery between game objects, written from its description, run on a
scripted timeline (see events_timeline.txt for the commands). Prints the trace the C++ run
must match: "recv LABEL HANDLER_ID VALUE", "test LABEL", "trigger LABEL ID RESULT",
"step TIME".

Objects live in the slots of one resource manager (a new object takes the first free slot;
its handle is the slot); a name lookup finds the live object with that name.

usage: events_model.py TIMELINE
"""
import sys

MASK = 0xFFFFFFFF
ON_DEFAULT = 8
SLOTS = 64


class Obj:
    def __init__(self, label, name):
        self.label, self.name, self.record = label, name, None
        self.answer, self.values = False, 0

    def next_value(self):
        self.values += 1
        return self.values


class Process:
    def __init__(self, event_id, value_fn, repeat, period=None):
        self.id, self.value_fn, self.repeat, self.period = event_id, value_fn, repeat, period
        self.fired, self.last_test = False, 0
        self.recipients = []  # [name, handle or None]


class Record:
    def __init__(self, owner_slot):
        self.owner = owner_slot
        self.ins = None  # event id -> True, once an in-process was added
        self.outs, self.timed = [], []


class Level:
    def __init__(self):
        self.slots = [None] * SLOTS
        self.by_label, self.records, self.trace = {}, [], []
        self.now = 0

    # --- the object manager ---
    def create(self, label, name):
        slot = self.slots.index(None)
        obj = Obj(label, name)
        self.slots[slot] = obj
        obj.slot = slot
        self.by_label[label] = obj

    def lookup(self, name):
        for obj in self.slots:
            if obj is not None and obj.name == name:
                return obj.slot
        return None

    def record_of(self, obj):
        if obj.record is None:
            obj.record = Record(obj.slot)
            self.records.append(obj.record)
        return obj.record

    # --- delivery ---
    def handle_event(self, obj, event_id, value):
        ins = obj.record.ins
        if ins is None:  # a record without in-processes takes nothing
            return False
        handler = event_id if event_id in ins else (ON_DEFAULT if ON_DEFAULT in ins else None)
        if handler is None:
            return False
        self.trace.append("recv %s %d %d" % (obj.label, handler, value))
        return True

    def deliver(self, process, sender, skip_spawned):
        reached = False
        for recipient in process.recipients:
            if recipient[1] is None:
                recipient[1] = self.lookup(recipient[0])
                if recipient[1] is None:
                    continue  # not there yet: looked up again next time
            obj = self.slots[recipient[1]]
            if obj is None or not obj.name:
                continue
            if skip_spawned and "sp-" in obj.name:
                continue
            if obj.record is None:
                continue  # reported
            value = sender.next_value() if process.value_fn else 0
            if self.handle_event(obj, process.id, value):
                reached = True
        return reached

    def trigger(self, obj, event_id):
        rec = obj.record
        if not rec.outs:
            return False
        owner = self.slots[rec.owner]
        if owner is None:
            return False
        for process in rec.outs:
            if process.id == event_id and self.deliver(process, owner, True):
                process.fired = True
                return True
        return False

    def step(self, now):
        self.now = now
        for rec in self.records:
            owner = self.slots[rec.owner]
            if owner is None:
                continue
            for process in rec.outs:
                if process.recipients and process.repeat and process.fired:
                    self.deliver(process, owner, True)
            for process in rec.timed:
                if not process.recipients:
                    continue
                if (now - process.last_test) & MASK > process.period:
                    process.last_test = now
                    self.trace.append("test " + owner.label)
                    if owner.answer:
                        if self.deliver(process, owner, False):
                            process.fired = True
                        continue
                    process.fired = process.repeat = False
                if process.repeat and process.fired and self.deliver(process, owner, False):
                    process.fired = True

    # --- the timeline ---
    def run(self, words):
        cmd, args = words[0], words[1:]
        if cmd == "create":
            name = args[1] if len(args) > 1 else args[0]
            self.create(args[0], "" if name == "-" else name)
            return
        obj = self.by_label[args[0]]
        if cmd == "handles":
            rec = self.record_of(obj)
            if rec.ins is None:
                rec.ins = set()
            rec.ins.update(int(a) for a in args[1:])
        elif cmd == "record":
            self.record_of(obj)
        elif cmd == "out":
            self.record_of(obj).outs.append(Process(int(args[1]), args[2] == "1", args[3] == "1"))
        elif cmd == "timed":
            self.record_of(obj).timed.append(Process(int(args[1]), args[3] == "1", args[4] == "1", int(args[2])))
        elif cmd in ("recipient", "timedrecipient"):
            processes = obj.record.outs if cmd == "recipient" else obj.record.timed
            first = next(p for p in processes if p.id == int(args[1]))  # always the first of the id
            first.recipients.append([args[2], None])
        elif cmd == "answer":
            obj.answer = args[1] == "1"
        elif cmd == "trigger":
            result = self.trigger(obj, int(args[1]))
            self.trace.append("trigger %s %s %d" % (args[0], args[1], int(result)))
        elif cmd == "rename":
            obj.name = args[1]
        elif cmd == "delete":
            self.slots[obj.slot] = None
        else:
            raise ValueError("unknown command " + cmd)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    level = Level()
    with open(sys.argv[1]) as timeline:
        for line in timeline:
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "step":
                level.trace.append("step " + words[1])
                level.step(int(words[1]))
            else:
                level.run(words)
    print("\n".join(level.trace))
    return 0


if __name__ == "__main__":
    sys.exit(main())
