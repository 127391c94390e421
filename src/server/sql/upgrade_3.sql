-- Version 3. A lesson's teaching weeks run forwards: the database refuses a first week that comes
-- after the last one, whoever writes the lesson (the editor refuses it before writing as well).
@WEEK_RANGE_CHECK@
