package nl.hollowbrook.sql;

/** An SQL statement that does nothing when it runs. */
public class Statement {
   public void execute() {}
}
