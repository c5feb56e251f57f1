package nl.hollowbrook.exception;

/** Ends the run (STOP RUN, GOBACK, the end of the procedures). */
public class StopRun extends RuntimeException {
   public StopRun() { super(null, null, false, false); }
}
