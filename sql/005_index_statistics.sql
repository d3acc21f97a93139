-- Index selectivity as the optimizer sees it is computed when an index is made and when it
-- is asked for again; nothing refreshes it as the tables grow. Every index here was made on
-- an empty table, so a database that filled up since keeps the figures of an empty one, and
-- the optimizer then picks plans that read a whole index for the operations of one contract
-- (tenths of a second for each move in the contract list). Asked for once more here, for the
-- databases in use; a database filled in bulk asks for it again after the load.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE INDEX_NAME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
      INTO :INDEX_NAME
  DO
    EXECUTE STATEMENT 'SET STATISTICS INDEX "' || INDEX_NAME || '"';
END^

SET TERM ; ^
